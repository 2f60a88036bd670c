/*
 * Implements the scene model. Nodes register themselves in the scene's flat node list when they
 * are built, and objects and textures are numbered by their place in the lists that own them.
 * Nodes refer to objects by index until attach_objects turns each index into a pointer. Every
 * lookup by index answers null outside its list, so stored indices that name nothing resolve to no
 * node, object or texture. Key tracks are sampled per node, and the camera helpers build a view
 * matrix from a target node or fall back to the first camera found depth-first.
 */
#include "plugins/scene3d/scene_model.h"

#include <cmath>

namespace lumivera {

namespace {

Vector3C mix(const Vector3C& from, const Vector3C& to, float u)
{
    // Linear blend: u = 0 gives from and u = 1 gives to; for example, u = 0.25 between x = 0 and x
    // = 8 gives 2.
    const float v = 1.0f - u;
    return {to.x * u + from.x * v, to.y * u + from.y * v, to.z * u + from.z * v};
}

QuatC mix(const QuatC& from, const QuatC& to, float u)
{
    return QuatC::slerp(from, to, u);
}

// Samples a track at `t`: the keys around t interpolated, the first key before the first time,
// the last after the last; two keys at one time switch from the earlier to the later there. A
// track without keys leaves `value` as it is.
template <typename Key, typename Value>
void sample_track(const std::vector<Key>& keys, float t, Value& value)
{
    if (keys.empty()) return;
    // next ends at the first key strictly later than t, so a key exactly at t counts as passed.
    // With times 0, 10, 10, 20 and t = 10, next is 3 and previous is key 2, the later of the two
    // keys at 10.
    size_t next = 0;
    while (next < keys.size() && !(float(keys[next].time) > t)) ++next;
    if (next == keys.size()) {
        value = keys.back().value;
        return;
    }
    // Before the first key, next is 0 and both ends are key 0, so dt is 0 and the first value is
    // taken below.
    const Key& previous = keys[next == 0 ? 0 : next - 1];
    const Key& following = keys[next];
    // 64-bit so that hostile times cannot overflow; equal to the 32-bit difference otherwise.
    const float dt = float(int64_t(following.time) - int64_t(previous.time));
    // Equal or out-of-order times leave no span to interpolate across, so the earlier key's value
    // holds.
    if (!(dt > 0.0f)) {
        value = previous.value;
        return;
    }
    // For example, previous at 10, following at 20 and t = 15 give u = 0.5.
    const float u = (t - float(previous.time)) / dt;
    // From 1 upward the following value is taken as it is rather than blended.
    value = u >= 1.0f ? following.value : mix(previous.value, following.value, u);
}

float dot(const Vector3C& a, const Vector3C& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Scales `v` to unit length; a zero vector stays as it is.
Vector3C normalised(const Vector3C& v)
{
    const float length = float(std::sqrt(double((v.x * v.x + v.y * v.y) + v.z * v.z)));
    if (length == 0.0f) return v;
    const float inverse = 1.0f / length;
    return {v.x * inverse, v.y * inverse, v.z * inverse};
}

}  // namespace

SceneNodeC* CameraObjectC::get_target()
{
    // The node is looked up and cached on first use. While the index names no node, target_ stays
    // null and the lookup is repeated on each call.
    if (!target_ && target_index >= 0) target_ = get_scene().get_node(target_index);
    return target_;
}

SceneNodeC::SceneNodeC(Scene3DC& owner) : scene(&owner)
{
    // Registration happens here, so a node's index equals its position in nodes_; the root, made
    // first, is node 0.
    index = owner.add_node(this);
}

void SceneNodeC::sample(float t)
{
    // Each track is sampled on its own, so a node with only position keys keeps its scale and
    // rotation.
    sample_track(position_keys, t, position);
    sample_track(scale_keys, t, scale);
    sample_track(rotation_keys, t, rotation);
}

Scene3DC::Scene3DC()
{
    root_ = std::make_unique<SceneNodeC>(*this);
}

Scene3DC::~Scene3DC() = default;

void Scene3DC::clear()
{
    camera_nodes_.clear();
    light_nodes_.clear();
    // Destroying the root frees the whole tree through the children's owning pointers; nodes_
    // holds only raw pointers to those nodes, so it is emptied straight after.
    root_.reset();
    nodes_.clear();
    textures_.clear();
    objects_.clear();
    needs_second_pass = false;
    // The root is made last so that it registers into the emptied list and again gets index 0.
    root_ = std::make_unique<SceneNodeC>(*this);
}

int32_t Scene3DC::add_node(SceneNodeC* node)
{
    nodes_.push_back(node);
    return int32_t(nodes_.size() - 1);
}

SceneObjectC* Scene3DC::add_object(std::unique_ptr<SceneObjectC> object)
{
    // A null object keeps its number: later objects and the nodes that refer to them stay apart.
    if (object) object->set_index(int32_t(objects_.size()));
    objects_.push_back(std::move(object));
    // Answers null when the object given was null.
    return objects_.back().get();
}

SceneTextureC& Scene3DC::add_texture()
{
    auto texture = std::make_unique<SceneTextureC>();
    texture->index = int32_t(textures_.size());
    textures_.push_back(std::move(texture));
    return *textures_.back();
}

void Scene3DC::attach_objects()
{
    // Call this once all nodes and objects are in; an object_index of -1 or past the end gives a
    // null object.
    for (SceneNodeC* node : nodes_) node->object = get_object(node->object_index);
}

void Scene3DC::register_special_node(SceneNodeC& node, int32_t object_type)
{
    // Any other type is noted in neither list.
    if (object_type == SceneObjectC::kCamera) camera_nodes_.push_back(&node);
    if (object_type == SceneObjectC::kLight) light_nodes_.push_back(&node);
}

SceneNodeC* Scene3DC::get_node(int32_t index) const
{
    return index >= 0 && size_t(index) < nodes_.size() ? nodes_[size_t(index)] : nullptr;
}

SceneObjectC* Scene3DC::get_object(int32_t index) const
{
    return index >= 0 && size_t(index) < objects_.size() ? objects_[size_t(index)].get() : nullptr;
}

SceneTextureC* Scene3DC::get_texture(int32_t index) const
{
    return index >= 0 && size_t(index) < textures_.size() ? textures_[size_t(index)].get() : nullptr;
}

SceneNodeC* Scene3DC::find_first_camera(SceneNodeC* node) const
{
    if (!node) return nullptr;
    // The node itself is tested before its children, so the root takes part as well.
    if (node->object && node->object->get_type() == SceneObjectC::kCamera) return node;
    for (const auto& child : node->children)
        if (SceneNodeC* found = find_first_camera(child.get())) return found;
    return nullptr;
}

SceneNodeC* Scene3DC::choose_camera(int32_t index) const
{
    // An index outside the camera list, for example 3 with two cameras, falls back to the
    // depth-first search from the root.
    if (index >= 0 && size_t(index) < camera_nodes_.size()) return camera_nodes_[size_t(index)];
    return find_first_camera(root_.get());
}

std::optional<std::array<float, 16>> targeted_camera_view(SceneNodeC* camera_node)
{
    // The cast yields null when a node carries an object other than a CameraObjectC, and the
    // result is then nothing.
    auto* camera = camera_node ? dynamic_cast<CameraObjectC*>(camera_node->object) : nullptr;
    SceneNodeC* target = camera ? camera->get_target() : nullptr;
    if (!target) return std::nullopt;
    const std::array<float, 16>& w = camera_node->world_matrix;
    const std::array<float, 16>& tw = target->world_matrix;
    // Elements 12 to 14 are the translation column of each column-major world matrix.
    return look_at_view({w[12], w[13], w[14]}, {tw[12], tw[13], tw[14]}, {0.0f, 1.0f, 0.0f});
}

std::array<float, 16> look_at_view(const Vector3C& eye, const Vector3C& target, const Vector3C& up)
{
    // f points from the target back to the eye. When the eye and the target coincide, normalised
    // leaves it zero.
    const Vector3C f = normalised({eye.x - target.x, eye.y - target.y, eye.z - target.z});
    const Vector3C s = normalised(up.cross(f));
    const Vector3C u = normalised(f.cross(s));
    // The literal is written column by column, so s, u and f form the matrix's rows, and the last
    // column moves the eye to the origin.
    return {s.x,          u.x,          f.x,          0.0f,  //
            s.y,          u.y,          f.y,          0.0f,  //
            s.z,          u.z,          f.z,          0.0f,  //
            -dot(s, eye), -dot(u, eye), -dot(f, eye), 1.0f};
}

}  // namespace lumivera
