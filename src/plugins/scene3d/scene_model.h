#pragma once

#include "core/byte_buffer.h"
#include "math/quat.h"
#include "math/vector3.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace lumivera {

class FileHandleC;
class Scene3DC;
class SceneNodeC;

// A key of a position or scale track: a time in scene ticks and a value.
struct VectorKey {
    int32_t time = 0;
    Vector3C value;
};

// A key of a rotation track.
struct RotationKey {
    int32_t time = 0;
    QuatC value;
};

// What a node carries: a mesh, a light or a camera. Objects are numbered in load order; nodes
// refer to them by that number.
class SceneObjectC {
public:
    enum Type : int32_t { kMesh = 1, kLight = 2, kCamera = 4 };

    SceneObjectC(Scene3DC& scene, int32_t type) : scene_(&scene), type_(type) {}
    virtual ~SceneObjectC() = default;
    SceneObjectC(const SceneObjectC&) = delete;
    SceneObjectC& operator=(const SceneObjectC&) = delete;

    // Draws with the current modelview matrix; a light draws nothing.
    virtual void draw() {}

    int32_t get_index() const { return index_; }
    void set_index(int32_t index) { index_ = index; }
    int32_t get_type() const { return type_; }
    Scene3DC& get_scene() const { return *scene_; }

private:
    int32_t index_ = -1;
    Scene3DC* scene_;
    int32_t type_;
};

// One texture slot of a scene: the file list entry of the picture it shows, patched in once the
// whole document is read.
struct SceneTextureC {
    int32_t index = 0;
    FileHandleC* file_handle = nullptr;
    // The stored file index, kept for a save while the handle is not (or cannot be) patched in.
    uint32_t file_index = UINT32_MAX;
};

// Interleaved, non-indexed triangles with per-vertex normals and at most one texture.
class MeshBatchC {
public:
    // Bit of the vertex format: texture coordinates come first in each vertex.
    static constexpr int32_t kTextureCoordinates = 4;
    // Bytes per vertex as drawn: u, v, normal, position; or normal, position.
    static constexpr int32_t kTexturedStride = 32;
    static constexpr int32_t kPlainStride = 24;

    bool has_texture_coordinates() const { return (vertex_format & kTextureCoordinates) != 0; }
    int32_t stride() const { return has_texture_coordinates() ? kTexturedStride : kPlainStride; }

    uint8_t environment_mapped = 0;
    uint8_t second_pass = 1;
    int32_t texture_index = -1;
    // Resolved from texture_index on the first draw.
    SceneTextureC* texture = nullptr;
    int32_t vertex_format = 0;
    int32_t vertex_count = 0;
    int32_t vertex_size = 0;
    ByteBuffer vertex_data;
};

class MeshObjectC : public SceneObjectC {
public:
    explicit MeshObjectC(Scene3DC& scene) : SceneObjectC(scene, kMesh) {}
    void draw() override;

    uint8_t environment_mapped = 0;
    std::vector<MeshBatchC> batches;
};

class CameraObjectC : public SceneObjectC {
public:
    explicit CameraObjectC(Scene3DC& scene) : SceneObjectC(scene, kCamera) {}

    // The node the camera looks at, resolved from its index on first use; null without one (or
    // when the index names no node).
    SceneNodeC* get_target();

    std::array<uint32_t, 3> stored_values{};
    int32_t target_index = -1;

private:
    SceneNodeC* target_ = nullptr;
};

// A node of the scene tree with its key tracks. Nodes number themselves in the scene's node list
// when they are made.
class SceneNodeC {
public:
    explicit SceneNodeC(Scene3DC& scene);
    SceneNodeC(const SceneNodeC&) = delete;
    SceneNodeC& operator=(const SceneNodeC&) = delete;

    // Samples the three tracks at scene time `t` into position, scale and rotation.
    void sample(float t);

    int32_t index = 0;
    int32_t object_index = -1;
    // The object type the node record names (it puts the node in the camera or light list).
    int32_t object_type = 0;
    SceneObjectC* object = nullptr;
    std::vector<std::unique_ptr<SceneNodeC>> children;
    std::vector<VectorKey> position_keys;
    std::vector<VectorKey> scale_keys;
    std::vector<RotationKey> rotation_keys;
    Vector3C position;
    QuatC rotation{0.0f, 0.0f, 0.0f, 1.0f};
    Vector3C scale;
    Vector3C offset_position;
    QuatC offset_rotation{0.0f, 0.0f, 0.0f, 1.0f};
    Vector3C offset_scale;
    // Column-major, relative to the scene's own space; written by evaluate.
    std::array<float, 16> world_matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    Scene3DC* scene;
};

// An animated 3D scene: a tree of nodes under a root (node 0, never drawn itself), the objects
// the nodes carry, the textures the meshes use, and the frame range of the animation.
class Scene3DC {
public:
    // Deeper trees are refused on load: evaluating and drawing recurse over the tree.
    static constexpr int kMaxDepth = 1000;

    Scene3DC();
    ~Scene3DC();
    Scene3DC(const Scene3DC&) = delete;
    Scene3DC& operator=(const Scene3DC&) = delete;

    // Brings every node to scene time `t` (scene ticks). Uses the GL modelview stack, so the GL
    // context must be current.
    void evaluate(float t);
    // Draws the meshes; pass 1 also draws the batches kept for the second pass.
    void draw(int pass);
    // The node itself when it carries a camera, else the first camera below it, depth first.
    SceneNodeC* find_first_camera(SceneNodeC* node) const;
    // The camera a view of the scene uses: node `index` of the camera list, or else the first
    // camera depth-first; null when there is none.
    SceneNodeC* choose_camera(int32_t index) const;
    // Empties the scene down to a fresh root.
    void clear();

    // Registers a node and answers its index.
    int32_t add_node(SceneNodeC* node);
    // Takes an object (null for one whose type has no known body) and numbers it.
    SceneObjectC* add_object(std::unique_ptr<SceneObjectC> object);
    SceneTextureC& add_texture();
    // Gives every node the object its index names; out-of-range indices give none.
    void attach_objects();
    // Notes a node that carries a camera or a light, in reading order.
    void register_special_node(SceneNodeC& node, int32_t object_type);

    SceneNodeC* get_node(int32_t index) const;
    SceneObjectC* get_object(int32_t index) const;
    SceneTextureC* get_texture(int32_t index) const;
    int get_node_count() const { return int(nodes_.size()); }
    int get_object_count() const { return int(objects_.size()); }
    int get_texture_count() const { return int(textures_.size()); }
    std::span<SceneNodeC* const> get_camera_nodes() const { return camera_nodes_; }
    std::span<SceneNodeC* const> get_light_nodes() const { return light_nodes_; }
    SceneNodeC& get_root() const { return *root_; }
    int get_pass() const { return pass_; }

    int32_t version = 0;
    bool needs_second_pass = false;
    int32_t frames_per_second = 30;
    int32_t ticks_per_frame = 160;
    int32_t first_frame = 0;
    int32_t last_frame = 0;

private:
    int pass_ = 0;
    std::vector<SceneNodeC*> nodes_;
    std::vector<std::unique_ptr<SceneObjectC>> objects_;
    std::vector<std::unique_ptr<SceneTextureC>> textures_;
    std::vector<SceneNodeC*> light_nodes_;
    std::vector<SceneNodeC*> camera_nodes_;
    std::unique_ptr<SceneNodeC> root_;
};

// The classic look-at view matrix (column-major): rows side, up and backward.
std::array<float, 16> look_at_view(const Vector3C& eye, const Vector3C& target, const Vector3C& up);

// The view from a camera node towards its target (y up); nothing for no node, a node listed as a
// camera that carries another object, or a camera without target.
std::optional<std::array<float, 16>> targeted_camera_view(SceneNodeC* camera_node);

// Loads `view` as the modelview matrix and culls the faces that its handedness turns away:
// front faces for a right-handed view (as look_at_view gives), back faces otherwise.
void load_view_with_cull(const std::array<float, 16>& view);

}  // namespace lumivera
