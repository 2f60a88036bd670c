/*
 * Reads and writes the stored form of a 3D scene inside a document chunk. SceneReader walks the
 * node tree depth first, then reads the timing values, the texture file indices and the object
 * list, gated by the stored version: version 2 keeps objects inside their nodes, 3 adds the object
 * list, 4 scale keys, 5 ticks and frame rate, and 6 the frame range. Each count is checked against
 * what its chunk can hold before anything is sized by it, and the first failing read ends the
 * whole read with its code. SceneWriter always writes every one of these fields, so a scene read
 * from an older version is saved in the layout of version 6 and later.
 */
#include "plugins/scene3d/scene_format.h"

#include "core/result.h"
#include "docfile/chunk_reader.h"
#include "docfile/chunk_writer.h"
#include "plugins/scene3d/scene_model.h"
#include "timeline/file_handle.h"

#include <algorithm>
#include <string>

namespace lumivera {

namespace {

// The smallest node record: object index, child count, two key counts, the static transform.
constexpr uint64_t kMinNodeBytes = 4 + 4 + 4 + 4 + 20 * 4;
// These are the least stored sizes of one key, used when a key count is checked: a time and three
// components for a position or scale key, a time and four for a rotation key.
constexpr uint64_t kVectorKeyBytes = 16;
constexpr uint64_t kRotationKeyBytes = 20;
// Texture index, two flags, format, count and size.
constexpr uint64_t kMinBatchBytes = 4 + 1 + 1 + 4 + 4 + 4;

// Holds the chunk reader and the scene being filled for one read. Every method returns a result
// code and stops at the first that is not kOk, leaving whatever was read up to then in the scene.
class SceneReader {
public:
    SceneReader(ChunkReaderC& reader, Scene3DC& scene, int32_t version)
        : reader_(reader), scene_(scene), version_(version)
    {
    }

    // The order of these reads is the stored order and must match SceneWriter::write. Before
    // version 6, last_frame is only what note_key_time raised it to while the nodes were read;
    // from version 6 on, the stored value read here replaces it.
    int read()
    {
        if (int r = read_node(scene_.get_root(), 0); r != kOk) return r;
        if (version_ >= 5) {
            if (int r = read_values(scene_.ticks_per_frame, scene_.frames_per_second); r != kOk) return r;
        }
        if (version_ >= 6) {
            if (int r = read_values(scene_.first_frame, scene_.last_frame); r != kOk) return r;
        }
        if (int r = read_textures(); r != kOk) return r;
        // Versions before 3 have no object list, because their objects were read together with
        // their nodes.
        if (version_ < 3) return kOk;
        int32_t count = 0;
        if (int r = read_count(count, 4, "objects"); r != kOk) return r;
        for (int32_t i = 0; i < count; ++i) {
            int32_t type = 0;
            if (int r = reader_.read_value(type); r != kOk) return r;
            if (int r = read_object(type, nullptr); r != kOk) return r;
        }
        // Runs only once the whole object list has been read; it does not run for versions before
        // 3 or when a read failed.
        scene_.attach_objects();
        return kOk;
    }

private:
    // Reads the values in argument order. After the first failure the remaining reads are skipped,
    // those values keep what they held, and that failure's code is returned.
    template <typename... T>
    int read_values(T&... values)
    {
        int r = kOk;
        ((r = r == kOk ? reader_.read_value(values) : r), ...);
        return r;
    }

    // A stored count, refused when negative or when that many items of `item_bytes` cannot fit.
    int read_count(int32_t& count, uint64_t item_bytes, const char* what)
    {
        if (int r = reader_.read_value(count); r != kOk) return r;
        if (count < 0) return reader_.fail("- 3D Scene: a negative number of " + std::string(what) + ".");
        // Example: 1000 child nodes at kMinNodeBytes, 96 bytes each, need room for 96000 bytes;
        // otherwise the count is refused before any node is allocated.
        if (!reader_.check_count(uint64_t(count), item_bytes,
                                 "- 3D Scene: " + std::to_string(count) + " " + what + " cannot fit in their chunk."))
            return reader_.get_error();
        return kOk;
    }

    // Raises last_frame to the latest key time seen, so a version with no stored frame range still
    // ends at its last key.
    void note_key_time(int32_t time)
    {
        if (time > scene_.last_frame) scene_.last_frame = time;
    }

    int read_vector_keys(std::vector<VectorKey>& keys, const char* what)
    {
        int32_t count = 0;
        if (int r = read_count(count, kVectorKeyBytes, what); r != kOk) return r;
        keys.resize(size_t(count));
        for (VectorKey& key : keys) {
            if (int r = read_values(key.time, key.value.x, key.value.y, key.value.z); r != kOk) return r;
            note_key_time(key.time);
        }
        return kOk;
    }

    int read_rotation_keys(std::vector<RotationKey>& keys)
    {
        int32_t count = 0;
        if (int r = read_count(count, kRotationKeyBytes, "rotation keys"); r != kOk) return r;
        keys.resize(size_t(count));
        for (RotationKey& key : keys) {
            if (int r = read_values(key.time, key.value.x, key.value.y, key.value.z, key.value.w); r != kOk) return r;
            note_key_time(key.time);
        }
        return kOk;
    }

    // Reads depth first: the node's object reference, then its whole subtree, then its own keys
    // and static transform, so a parent's keys follow all of its descendants' in the stream. The
    // root is read at depth 0, and the read is refused as soon as a node lies deeper than
    // kMaxDepth.
    int read_node(SceneNodeC& node, int depth)
    {
        if (depth > Scene3DC::kMaxDepth)
            return reader_.fail("- 3D Scene: the node tree is deeper than " + std::to_string(Scene3DC::kMaxDepth) +
                                " levels.");
        if (int r = reader_.read_value(node.object_index); r != kOk) return r;
        // A negative object index means the node carries no object, and no type follows it in the
        // stream.
        if (node.object_index >= 0) {
            if (int r = reader_.read_value(node.object_type); r != kOk) return r;
            // The node is registered under its type as soon as the type is known, before its
            // children are read.
            scene_.register_special_node(node, node.object_type);
            // The oldest format keeps each object inside the node that carries it.
            if (version_ == 2) {
                if (int r = read_object(node.object_type, &node); r != kOk) return r;
            }
        }
        int32_t child_count = 0;
        if (int r = read_count(child_count, kMinNodeBytes, "child nodes"); r != kOk) return r;
        // Children are numbered together before any of them is read: camera targets count on it.
        node.children.reserve(size_t(child_count));
        for (int32_t i = 0; i < child_count; ++i) node.children.push_back(std::make_unique<SceneNodeC>(scene_));
        for (const auto& child : node.children)
            if (int r = read_node(*child, depth + 1); r != kOk) return r;

        if (int r = read_vector_keys(node.position_keys, "position keys"); r != kOk) return r;
        if (int r = read_rotation_keys(node.rotation_keys); r != kOk) return r;
        // Scale keys exist from version 4 on; older nodes keep an empty list and only their static
        // scale.
        if (version_ >= 4) {
            if (int r = read_vector_keys(node.scale_keys, "scale keys"); r != kOk) return r;
        }
        // The 20 static floats come last: position, rotation and scale that children inherit, then
        // the offset transform the node keeps to itself.
        return read_values(node.position.x, node.position.y, node.position.z,                       //
                           node.rotation.x, node.rotation.y, node.rotation.z, node.rotation.w,      //
                           node.scale.x, node.scale.y, node.scale.z,                                //
                           node.offset_position.x, node.offset_position.y, node.offset_position.z,  //
                           node.offset_rotation.x, node.offset_rotation.y, node.offset_rotation.z,
                           node.offset_rotation.w,  //
                           node.offset_scale.x, node.offset_scale.y, node.offset_scale.z);
    }

    // Every texture slot is created before the first index is read, so get_texture(i) has a
    // texture for each i below count. Each file index is kept on the texture and also given, with
    // the handle's address, to add_file_handle_patch; SceneWriter writes file_index back while the
    // handle has no index of its own.
    int read_textures()
    {
        int32_t count = 0;
        if (int r = read_count(count, 4, "textures"); r != kOk) return r;
        for (int32_t i = 0; i < count; ++i) scene_.add_texture();
        for (int32_t i = 0; i < count; ++i) {
            uint32_t file_index = 0;
            if (int r = reader_.read_value(file_index); r != kOk) return r;
            SceneTextureC& texture = *scene_.get_texture(i);
            texture.file_index = file_index;
            reader_.add_file_handle_patch(&texture.file_handle, int(file_index));
        }
        return kOk;
    }

    // Checks run before any allocation, in this order: negative values, a stored vertex size below
    // the layout drawing reads, then the total size against the chunk. Example: 300 vertices of 32
    // bytes need room for 9600 bytes.
    int read_batch(MeshBatchC& batch)
    {
        if (int r = read_values(batch.texture_index, batch.second_pass, batch.environment_mapped, batch.vertex_format,
                                batch.vertex_count, batch.vertex_size);
            r != kOk)
            return r;
        if (batch.vertex_count < 0 || batch.vertex_size < 0)
            return reader_.fail("- 3D Scene: a mesh batch with a negative vertex count or size.");
        // Drawing reads each vertex in its fixed layout, whatever size is stored.
        if (batch.vertex_count > 0 && batch.vertex_size < batch.stride())
            return reader_.fail("- 3D Scene: vertices of " + std::to_string(batch.vertex_size) +
                                " bytes are smaller than their layout of " + std::to_string(batch.stride()) + ".");
        if (!reader_.check_count(
                uint64_t(batch.vertex_count), uint64_t(batch.vertex_size),
                "- 3D Scene: " + std::to_string(batch.vertex_count) + " vertices cannot fit in their chunk."))
            return reader_.get_error();
        // Not zero-filled: the read overwrites every byte, or the bytes are cleared below.
        batch.vertex_data.resize(size_t(batch.vertex_count) * size_t(batch.vertex_size));
        // An empty batch reads no bytes at all.
        if (batch.vertex_data.empty()) return kOk;
        const int result = reader_.read(batch.vertex_data.data(), batch.vertex_data.size());
        // A failed read leaves the buffer all zero rather than partly filled.
        if (result != kOk) std::fill(batch.vertex_data.begin(), batch.vertex_data.end(), uint8_t{0});
        return result;
    }

    // Flags are raised from the batches. Any environment-mapped batch marks the whole mesh, and
    // MeshObjectC::draw then reads the model-view matrix once and drops the normal array for all
    // of the mesh's batches. Any second-pass batch makes the scene need a second pass.
    int read_mesh(MeshObjectC& mesh)
    {
        int32_t count = 0;
        if (int r = read_count(count, kMinBatchBytes, "mesh batches"); r != kOk) return r;
        mesh.batches.resize(size_t(count));
        for (MeshBatchC& batch : mesh.batches) {
            if (int r = read_batch(batch); r != kOk) return r;
            if (batch.environment_mapped) mesh.environment_mapped = 1;
            if (batch.second_pass) scene_.needs_second_pass = true;
        }
        return kOk;
    }

    // Reads one object body and appends the object; `carrier` is the node of an embedded object.
    // A type without a known body appends no object: references to it find none.
    int read_object(int32_t type, SceneNodeC* carrier)
    {
        std::unique_ptr<SceneObjectC> object;
        int r = kOk;
        if (type == SceneObjectC::kMesh) {
            auto mesh = std::make_unique<MeshObjectC>(scene_);
            r = read_mesh(*mesh);
            object = std::move(mesh);
        } else if (type == SceneObjectC::kCamera) {
            auto camera = std::make_unique<CameraObjectC>(scene_);
            // A camera body is three stored values followed by the index of its target node.
            r = read_values(camera->stored_values[0], camera->stored_values[1], camera->stored_values[2],
                            camera->target_index);
            object = std::move(camera);
        } else if (type == SceneObjectC::kLight) {
            object = std::make_unique<SceneObjectC>(scene_, SceneObjectC::kLight);
        }
        // add_object runs whatever r is, so an object whose body failed part-way is still handed
        // to the scene before the error is returned.
        SceneObjectC* added = scene_.add_object(std::move(object));
        if (carrier) {
            carrier->object = added;
            // Numbered as in the newer formats' object list, so the scene saves in them.
            carrier->object_index = scene_.get_object_count() - 1;
        }
        return r;
    }

    ChunkReaderC& reader_;
    Scene3DC& scene_;
    int32_t version_;
};

// Writes in the same order SceneReader reads, always with scale keys for every node, the timing
// values and a separate object list instead of embedded objects. Writes are not checked one by
// one; write_scene asks the writer for its error once, at the end.
class SceneWriter {
public:
    explicit SceneWriter(ChunkWriterC& writer) : writer_(writer) {}

    void write(const Scene3DC& scene)
    {
        write_node(scene.get_root());
        values(scene.ticks_per_frame, scene.frames_per_second, scene.first_frame, scene.last_frame);
        values(int32_t(scene.get_texture_count()));
        for (int i = 0; i < scene.get_texture_count(); ++i) {
            const SceneTextureC& texture = *scene.get_texture(i);
            // A handle knows its index once its document numbered the files for a save; until then
            // the index it was loaded from still holds.
            const bool numbered = texture.file_handle && texture.file_handle->get_index() >= 0;
            values(numbered ? uint32_t(texture.file_handle->get_index()) : texture.file_index);
        }
        // Objects are written in list order, so each node's object_index still names the same
        // object when the scene is read back.
        values(int32_t(scene.get_object_count()));
        for (int i = 0; i < scene.get_object_count(); ++i) write_object(scene.get_object(i));
    }

private:
    template <typename... T>
    void values(const T&... v)
    {
        (writer_.write_value(v), ...);
    }

    void write_node(const SceneNodeC& node)
    {
        values(node.object_index);
        // A type is written only for a node that carries an object, matching read_node's test for
        // a negative index.
        if (node.object_index >= 0) values(node.object_type);
        values(int32_t(node.children.size()));
        // Children go before this node's keys, as read_node expects.
        for (const auto& child : node.children) write_node(*child);
        values(int32_t(node.position_keys.size()));
        for (const VectorKey& key : node.position_keys) values(key.time, key.value.x, key.value.y, key.value.z);
        values(int32_t(node.rotation_keys.size()));
        for (const RotationKey& key : node.rotation_keys)
            values(key.time, key.value.x, key.value.y, key.value.z, key.value.w);
        values(int32_t(node.scale_keys.size()));
        for (const VectorKey& key : node.scale_keys) values(key.time, key.value.x, key.value.y, key.value.z);
        values(node.position.x, node.position.y, node.position.z,                       //
               node.rotation.x, node.rotation.y, node.rotation.z, node.rotation.w,      //
               node.scale.x, node.scale.y, node.scale.z,                                //
               node.offset_position.x, node.offset_position.y, node.offset_position.z,  //
               node.offset_rotation.x, node.offset_rotation.y, node.offset_rotation.z, node.offset_rotation.w,
               node.offset_scale.x, node.offset_scale.y, node.offset_scale.z);
    }

    // Only meshes and cameras have bodies; a light or any other type writes its type alone, which
    // matches read_object.
    void write_object(const SceneObjectC* object)
    {
        // A slot whose type had no known body stays a slot with no body.
        if (!object) {
            values(int32_t(0));
            return;
        }
        values(object->get_type());
        if (auto* mesh = dynamic_cast<const MeshObjectC*>(object)) {
            values(int32_t(mesh->batches.size()));
            for (const MeshBatchC& batch : mesh->batches) {
                values(batch.texture_index, batch.second_pass, batch.environment_mapped, batch.vertex_format,
                       batch.vertex_count, batch.vertex_size);
                // The whole buffer is written raw, and read_batch reads back vertex_count ×
                // vertex_size bytes.
                writer_.write(batch.vertex_data.data(), batch.vertex_data.size());
            }
        } else if (auto* camera = dynamic_cast<const CameraObjectC*>(object)) {
            values(camera->stored_values[0], camera->stored_values[1], camera->stored_values[2], camera->target_index);
        }
    }

    ChunkWriterC& writer_;
};

}  // namespace

int read_scene(ChunkReaderC& reader, Scene3DC& scene, int32_t version)
{
    // Set before reading, so the scene carries the version even when the read fails part-way.
    scene.version = version;
    return SceneReader(reader, scene, version).read();
}

int write_scene(ChunkWriterC& writer, const Scene3DC& scene)
{
    // A failure anywhere in the write is reported only through the writer's error, returned here.
    SceneWriter(writer).write(scene);
    return writer.get_error();
}

}  // namespace lumivera
