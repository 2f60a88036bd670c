/*
 * Builds the raw bytes of a stored scene in a chosen format version from plain structs, so loader
 * tests can feed the importer any version without an exported file. StoredScene holds a StoredNode
 * tree, frame settings, texture file numbers and StoredObjects, whose meshes carry StoredBatch
 * vertex floats. SceneBytes walks these once in its constructor and appends each value's native
 * bytes with no padding between them; bytes() then hands back the result. square makes a
 * ready-made batch. load_scene wraps the newest-format bytes in a scene chunk, loads them and
 * points the stored texture file numbers at given handles.
 */
#pragma once

// Hand-made stored scenes in any format version, for loader and drawing tests.

#include "docfile/chunk_reader.h"
#include "docfile/chunk_writer.h"
#include "math/quat.h"
#include "math/vector3.h"
#include "plugins/scene3d/ase_importer.h"
#include "support/chunk_files.h"
#include "support/temp_files.h"
#include "timeline/file_handle.h"

#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace lumivera::test {

// One draw batch of a mesh. SceneBytes writes texture, second_pass and environment in that order,
// then textured as the word 4 or 0.
struct StoredBatch {
    int32_t texture = -1;
    uint8_t second_pass = 0;
    uint8_t environment = 0;
    bool textured = false;
    // Per vertex: u, v (when textured), normal, position.
    std::vector<float> floats;
    // Stored vertex size; 0 for the layout's own.
    int32_t vertex_size = 0;
    // A vertex has 8 floats with u and v and 6 without, so the textured square's 48 floats give 6
    // vertices; the division drops a partial trailing vertex.
    int32_t vertex_count() const { return int32_t(floats.size() / (textured ? 8 : 6)); }
};

struct StoredObject {
    int32_t type = SceneObjectC::kMesh;
    std::vector<StoredBatch> batches;
    // Node index that a camera targets; only camera bodies write it.
    int32_t target = -1;
};

struct StoredNode {
    // -1 means no object: node() then writes only this index, with neither the type nor a body.
    int32_t object_index = -1;
    int32_t object_type = 0;
    std::vector<StoredNode> children;
    std::vector<VectorKey> position_keys;
    std::vector<RotationKey> rotation_keys;
    std::vector<VectorKey> scale_keys;
    Vector3C position;
    // {0, 0, 0, 1} is the identity in x, y, z, w order, which is the order node() writes.
    QuatC rotation{0, 0, 0, 1};
    Vector3C scale{1, 1, 1};
    Vector3C offset_position;
    QuatC offset_rotation{0, 0, 0, 1};
    Vector3C offset_scale{1, 1, 1};
};

struct StoredScene {
    StoredNode root;
    // These match the 160 and 30 that the loader tests expect before version 5, which is the first
    // version to store them.
    int32_t ticks_per_frame = 160;
    int32_t frames_per_second = 30;
    int32_t first_frame = 0;
    int32_t last_frame = 0;
    std::vector<uint32_t> texture_files;
    std::vector<StoredObject> objects;
};

class SceneBytes {
public:
    // Stream order: the node tree, the frame rate from version 5, the frame range from version 6,
    // the texture file list, and from version 3 the object list with each type ahead of its body.
    // In version 2, node() writes object bodies inline instead.
    SceneBytes(const StoredScene& scene, int32_t version) : scene_(scene), version_(version)
    {
        node(scene.root);
        if (version >= 5) put(scene.ticks_per_frame, scene.frames_per_second);
        if (version >= 6) put(scene.first_frame, scene.last_frame);
        put(int32_t(scene.texture_files.size()));
        for (uint32_t file : scene.texture_files) put(file);
        if (version >= 3) {
            put(int32_t(scene.objects.size()));
            for (const StoredObject& o : scene.objects) {
                put(o.type);
                object(o);
            }
        }
    }
    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    // Each argument appends sizeof bytes in argument order, so put with one uint8_t adds one byte
    // and put with an int32_t and a float adds eight.
    template <typename... T>
    void put(const T&... values)
    {
        (append(&values, sizeof values), ...);
    }
    void append(const void* data, size_t size)
    {
        const auto* p = static_cast<const uint8_t*>(data);
        bytes_.insert(bytes_.end(), p, p + size);
    }
    void object(const StoredObject& o)
    {
        if (o.type == SceneObjectC::kMesh) {
            put(int32_t(o.batches.size()));
            for (const StoredBatch& b : o.batches) {
                // Byte size of one vertex's floats: 8 floats are 32 bytes and 6 are 24.
                const int32_t layout = b.textured ? 32 : 24;
                const int32_t size = b.vertex_size ? b.vertex_size : layout;
                put(b.texture, b.second_pass, b.environment, int32_t(b.textured ? 4 : 0), b.vertex_count(), size);
                for (int32_t v = 0; v < b.vertex_count(); ++v) {
                    // The full layout of floats is always written, and zero bytes pad only when
                    // the stored size is larger. A size of 40 on a textured batch adds 8 zero
                    // bytes per vertex; a smaller size writes no padding, so the stored size then
                    // disagrees with the bytes that follow.
                    append(&b.floats[size_t(v) * size_t(layout / 4)], size_t(layout));
                    for (int32_t pad = layout; pad < size; ++pad) put(uint8_t{0});
                }
            }
        } else if (o.type == SceneObjectC::kCamera) {
            // Cameras store three zero words before their target; other types store no body.
            put(uint32_t{0}, uint32_t{0}, uint32_t{0}, o.target);
        }
    }
    void node(const StoredNode& n)
    {
        put(n.object_index);
        if (n.object_index >= 0) {
            put(n.object_type);
            // Version 2 has no object list, so the body follows the node's type; this indexes
            // scene_.objects, so object_index must lie within it.
            if (version_ == 2) object(scene_.objects[size_t(n.object_index)]);
        }
        put(int32_t(n.children.size()));
        // Children are written depth first, before this node's keys and transform.
        for (const StoredNode& child : n.children) node(child);
        put(int32_t(n.position_keys.size()));
        for (const VectorKey& k : n.position_keys) put(k.time, k.value.x, k.value.y, k.value.z);
        put(int32_t(n.rotation_keys.size()));
        for (const RotationKey& k : n.rotation_keys) put(k.time, k.value.x, k.value.y, k.value.z, k.value.w);
        // Scale keys exist from version 4; earlier versions omit even their count.
        if (version_ >= 4) {
            put(int32_t(n.scale_keys.size()));
            for (const VectorKey& k : n.scale_keys) put(k.time, k.value.x, k.value.y, k.value.z);
        }
        // The fixed transform is twenty floats: position, rotation and scale, then the offset
        // position, rotation and scale.
        put(n.position.x, n.position.y, n.position.z, n.rotation.x, n.rotation.y, n.rotation.z, n.rotation.w);
        put(n.scale.x, n.scale.y, n.scale.z, n.offset_position.x, n.offset_position.y, n.offset_position.z);
        put(n.offset_rotation.x, n.offset_rotation.y, n.offset_rotation.z, n.offset_rotation.w);
        put(n.offset_scale.x, n.offset_scale.y, n.offset_scale.z);
    }

    // Read only while the constructor runs; bytes() does not touch it.
    const StoredScene& scene_;
    int32_t version_;
    std::vector<uint8_t> bytes_;
};

// Two triangles of the square (-h, -h)..(h, h) at depth z facing +Z, counter-clockwise, with
// texture coordinates 0..1 across it when `textured`.
inline StoredBatch square(float h, float z, bool textured, int32_t texture = -1)
{
    StoredBatch batch;
    batch.textured = textured;
    batch.texture = texture;
    const float corners[6][2] = {{-h, -h}, {h, -h}, {h, h}, {-h, -h}, {h, h}, {-h, h}};
    for (const auto& c : corners) {
        // u and v are 1 where the corner's coordinate is positive and 0 otherwise, so with h = 1
        // the corner (1, -1) gets (1, 0).
        if (textured) batch.floats.insert(batch.floats.end(), {c[0] > 0 ? 1.0f : 0.0f, c[1] > 0 ? 1.0f : 0.0f});
        // Normal (0, 0, 1), then the position.
        batch.floats.insert(batch.floats.end(), {0.0f, 0.0f, 1.0f, c[0], c[1], z});
    }
    return batch;
}

// Loads `stored` in the newest format into `importer` as a document would; stored texture file
// index i becomes `files[i]`.
inline bool load_scene(AseImporterC& importer, const StoredScene& stored, std::span<FileHandleC* const> files = {})
{
    ChunkFile file;
    // Version 6 bytes in a version 6 chunk, with no name chunk ahead of it.
    const std::vector<uint8_t> bytes = SceneBytes(stored, 6).bytes();
    file.write([&](ChunkWriterC& writer) {
        writer.begin_chunk(AseImporterC::kSceneChunk, 6);
        writer.write(bytes.data(), bytes.size());
        writer.end_chunk();
    });
    ChunkReaderC reader;
    // Any result other than kEnd counts as failure.
    if (!file.open(reader) || importer.load(reader) != kEnd) return false;
    for (int i = 0; i < reader.get_file_handle_patch_count(); ++i) {
        const size_t index = size_t(reader.get_file_handle_patch_index(i));
        // Each patch's index is a stored file number, so a stored 7 takes files[7]; numbers at or
        // past files.size() leave their target untouched.
        if (index < files.size()) *reader.get_file_handle_patch_target(i) = files[index];
    }
    return true;
}

}  // namespace lumivera::test
