#include "plugins/scene3d/import/scene_import.h"

#include "plugins/scene3d/import/gltf_check.h"
#include "plugins/scene3d/import/model_folder.h"
#include "plugins/scene3d/import/texture_decode.h"
#include "platform/asset_file.h"
#include "plugins/scene3d/scene_format.h"

#include <assimp/DefaultIOSystem.h>
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>

namespace lumivera {

namespace {

// Every vertex is stored in a document chunk whose size is 32 bits; stay well below it.
constexpr uint64_t kMaxVertexBytes = uint64_t(1) << 31;
constexpr double kPi = 3.14159265358979323846;
// The vertical field of view of the camera a file without one gets: narrower than the engine's
// default view of a landscape rectangle, so that the model fits there as well.
constexpr float kFramingFov = 50.0f;

QuatC to_quat(const aiQuaternion& q)
{
    return {q.x, q.y, q.z, q.w};
}

Vector3C to_vector(const aiVector3D& v)
{
    return {v.x, v.y, v.z};
}

float degrees(double radians)
{
    return float(radians * 180.0 / kPi);
}

// The rotation whose columns are the given axes.
aiQuaternion rotation_from_axes(const aiVector3D& x, const aiVector3D& y, const aiVector3D& z)
{
    const aiMatrix3x3 m(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z);
    aiQuaternion q(m);
    q.Normalize();
    return q;
}

// The turn of a camera node's offset that makes the engine's view from a camera without target
// (along the node's -Y with -Z up) look along `forward` with `up`.
QuatC camera_turn(aiVector3D forward, aiVector3D up)
{
    if (forward.SquareLength() == 0.0f) forward = {0, 0, -1};
    forward.Normalize();
    up -= forward * (up * forward);
    if (up.SquareLength() == 0.0f) up = std::abs(forward.y) < 0.9f ? aiVector3D(0, 1, 0) : aiVector3D(0, 0, 1);
    up.Normalize();
    return to_quat(rotation_from_axes(forward ^ up, -forward, -up));
}

uint32_t float_bits(float value)
{
    return std::bit_cast<uint32_t>(value);
}

// What Assimp reads (the 3D file, and the buffers and material libraries it names) is opened only
// when the model's folder holds it as a regular file of a bounded size; the first refusal is kept
// for the message. Assimp asks whether a file exists before opening some of them, and its own
// answer opens the file: a FIFO would block there.
class ModelFileSystem final : public Assimp::DefaultIOSystem {
public:
    explicit ModelFileSystem(const ModelFolder& folder) : folder_(folder) {}

    bool Exists(const char* file) const override { return allowed(file) && present(file); }

    Assimp::IOStream* Open(const char* file, const char* mode) override
    {
        if (std::string_view(mode).find_first_of("wa+") != std::string_view::npos || !allowed(file) || !present(file))
            return nullptr;
        return DefaultIOSystem::Open(file, mode);
    }
    const std::string& get_refusal() const { return refusal_; }

private:
    bool allowed(const char* file) const
    {
        const auto problem = folder_.refusal(file, kMaxModelFileBytes);
        if (problem && refusal_.empty()) refusal_ = folder_.refused(file, *problem);
        return !problem;
    }
    static bool present(const char* file)
    {
        std::error_code absent;
        return std::filesystem::exists(file, absent);
    }

    const ModelFolder& folder_;
    mutable std::string refusal_;
};

class Converter {
public:
    Converter(const aiScene& source, const std::filesystem::path& path, const ModelFolder& folder,
              const SceneImportOptions& options, const JsonPath& where)
        : source_(source),
          path_(path),
          folder_(folder),
          options_(options),
          where_(where),
          scene_(std::make_unique<Scene3DC>())
    {
        // Z up: Z becomes Y and Y becomes -Z, a quarter turn back about X.
        if (options.up == 'z') up_turn_ = aiQuaternion(aiVector3D(1, 0, 0), float(-kPi / 2));
        gltf_ = path.extension() == ".gltf" || path.extension() == ".glb";
    }

    ImportedScene run()
    {
        scene_->version = kSceneVersion;
        // The file's root is a node like any other; the stored root is never drawn itself.
        SceneNodeC& root = scene_->get_root();
        root.scale = root.offset_scale = {1, 1, 1};
        auto& top = root.children.emplace_back(std::make_unique<SceneNodeC>(*scene_));
        top_ = top.get();
        // Made before the file's nodes so that the nodes are numbered as a stored scene's load numbers them.
        SceneNodeC* framing =
            has_camera() ? nullptr : root.children.emplace_back(std::make_unique<SceneNodeC>(*scene_)).get();
        convert_node(*source_.mRootNode, *top_, 1);
        if (framing) add_framing_camera(*framing);
        register_special_nodes(root);
        if (source_.mNumAnimations > 0) convert_animation(*source_.mAnimations[0]);
        return {std::move(scene_), std::move(textures_)};
    }

private:
    [[noreturn]] void fail(const std::string& problem) const { where_.fail(path_.string() + ": " + problem); }

    std::string name_of(const aiString& name) const { return name.length > 0 ? name.C_Str() : "(unnamed)"; }

    // Places a length of the file in the scene: scaled and, for the top node, turned upright.
    aiVector3D place(const aiVector3D& v, const SceneNodeC& node) const
    {
        const aiVector3D scaled = v * options_.scale;
        return &node == top_ ? up_turn_.Rotate(scaled) : scaled;
    }

    QuatC orient(const aiQuaternion& q, const SceneNodeC& node) const
    {
        return to_quat(&node == top_ ? up_turn_ * q : q);
    }

    template <typename T>
    const T* find_by_name(T* const* items, unsigned count, const aiString& name) const
    {
        for (unsigned i = 0; i < count; ++i)
            if (items[i] && items[i]->mName == name) return items[i];
        return nullptr;
    }

    SceneObjectC* attach(SceneNodeC& node, std::unique_ptr<SceneObjectC> object)
    {
        SceneObjectC* added = scene_->add_object(std::move(object));
        node.object = added;
        node.object_index = added->get_index();
        node.object_type = added->get_type();
        return added;
    }

    void convert_node(const aiNode& source, SceneNodeC& node, int depth)
    {
        if (depth > Scene3DC::kMaxDepth)
            fail("the node tree is deeper than " + std::to_string(Scene3DC::kMaxDepth) + " levels");
        names_.try_emplace(source.mName.C_Str(), &node);
        aiVector3D scaling, position;
        aiQuaternion rotation;
        source.mTransformation.Decompose(scaling, rotation, position);
        node.position = to_vector(place(position, node));
        node.rotation = orient(rotation, node);
        node.scale = to_vector(scaling);
        node.offset_scale = {1, 1, 1};

        // A node carries one object: further ones ride on extra children after the file's own.
        std::vector<std::unique_ptr<SceneObjectC>> objects;
        if (source.mNumMeshes > 0) objects.push_back(convert_meshes(source));
        const aiCamera* camera = find_by_name(source_.mCameras, source_.mNumCameras, source.mName);
        if (camera) objects.push_back(convert_camera(*camera));
        if (find_by_name(source_.mLights, source_.mNumLights, source.mName))
            objects.push_back(std::make_unique<SceneObjectC>(*scene_, SceneObjectC::kLight));

        // Children are numbered together before any is filled in, as a stored scene loads.
        const size_t extra = objects.empty() ? 0 : objects.size() - 1;
        for (size_t i = 0; i < source.mNumChildren + extra; ++i)
            node.children.push_back(std::make_unique<SceneNodeC>(*scene_));
        for (size_t i = 0; i < objects.size(); ++i) {
            SceneNodeC& carrier = i == 0 ? node : *node.children[source.mNumChildren + i - 1];
            if (&carrier != &node) carrier.scale = carrier.offset_scale = {1, 1, 1};
            const bool is_camera = objects[i]->get_type() == SceneObjectC::kCamera;
            attach(carrier, std::move(objects[i]));
            if (is_camera) set_camera_offset(*camera, carrier);
        }
        for (unsigned i = 0; i < source.mNumChildren; ++i)
            convert_node(*source.mChildren[i], *node.children[i], depth + 1);
    }

    // The engine views from a camera without target along its node's -Y with -Z up; the file's
    // camera looks along its look-at vector with its up vector. The offset transform, which
    // children do not inherit, turns the one into the other.
    void set_camera_offset(const aiCamera& camera, SceneNodeC& node) const
    {
        node.offset_rotation = camera_turn(camera.mLookAt, camera.mUp);
        // Assimp's glTF reader copies the node's translation into the camera's position: the
        // node already carries it.
        if (!gltf_) node.offset_position = to_vector(camera.mPosition * options_.scale);
    }

    std::unique_ptr<SceneObjectC> convert_camera(const aiCamera& camera) const
    {
        // The stored values: vertical field of view in degrees, near and far, as float bits.
        // Assimp's glTF reader gives yfov times the aspect ratio; other readers half the
        // horizontal angle.
        const float aspect = camera.mAspect > 0.0f ? camera.mAspect : 1.0f;
        const double vertical = gltf_ ? double(camera.mHorizontalFOV) / aspect
                                      : 2.0 * std::atan(std::tan(double(camera.mHorizontalFOV)) / aspect);
        auto object = std::make_unique<CameraObjectC>(*scene_);
        object->stored_values = {float_bits(degrees(vertical)), float_bits(camera.mClipPlaneNear * options_.scale),
                                 float_bits(camera.mClipPlaneFar * options_.scale)};
        return object;
    }

    // Whether a camera of the file rides on one of its nodes, as convert_node finds them.
    bool has_camera() const
    {
        for (unsigned i = 0; i < source_.mNumCameras; ++i)
            if (source_.mCameras[i] && source_.mRootNode->FindNode(source_.mCameras[i]->mName)) return true;
        return false;
    }

    // Calls `visit` with every vertex of the file where the scene places it at rest (the file's
    // node transforms, scaled and turned upright). Runs after convert_node has checked the tree.
    template <typename Visit>
    void visit_vertices(const aiNode& node, const aiMatrix4x4& parent, Visit&& visit) const
    {
        const aiMatrix4x4 world = parent * node.mTransformation;
        for (unsigned i = 0; i < node.mNumMeshes; ++i) {
            const aiMesh& mesh = *source_.mMeshes[node.mMeshes[i]];
            for (unsigned v = 0; v < mesh.mNumVertices; ++v)
                visit(up_turn_.Rotate((world * mesh.mVertices[v]) * options_.scale));
        }
        for (unsigned i = 0; i < node.mNumChildren; ++i) visit_vertices(*node.mChildren[i], world, visit);
    }

    // A camera for a file without one, so that the engine shows the model as it is: it looks
    // along the file's forward axis (-Z once upright) at the centre of the model's bounds, from
    // where its bounding sphere just fits into the camera's field of view.
    void add_framing_camera(SceneNodeC& node)
    {
        aiVector3D low(INFINITY, INFINITY, INFINITY);
        aiVector3D high(-INFINITY, -INFINITY, -INFINITY);
        visit_vertices(*source_.mRootNode, aiMatrix4x4(), [&](const aiVector3D& p) {
            low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
            high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
        });
        aiVector3D centre;
        float radius = 0.0f;
        if (low.x <= high.x) {
            centre = (low + high) * 0.5f;
            visit_vertices(*source_.mRootNode, aiMatrix4x4(),
                           [&](const aiVector3D& p) { radius = std::max(radius, (p - centre).Length()); });
        }
        if (!(radius > 0.0f) || !std::isfinite(radius)) radius = 1.0f;
        const float distance = radius / float(std::sin(double(kFramingFov) * kPi / 360.0));
        node.position = to_vector(centre + aiVector3D(0, 0, distance));
        node.scale = node.offset_scale = {1, 1, 1};
        node.offset_rotation = camera_turn({0, 0, -1}, {0, 1, 0});
        auto camera = std::make_unique<CameraObjectC>(*scene_);
        camera->stored_values = {float_bits(kFramingFov), float_bits(std::max(distance - radius, distance / 100.0f)),
                                 float_bits(distance + radius)};
        attach(node, std::move(camera));
    }

    bool material_chosen(const std::string& name, const std::vector<std::string>& chosen, const char* tag) const
    {
        return name.find(tag) != std::string::npos || std::find(chosen.begin(), chosen.end(), name) != chosen.end();
    }

    std::unique_ptr<SceneObjectC> convert_meshes(const aiNode& source)
    {
        auto mesh = std::make_unique<MeshObjectC>(*scene_);
        // One batch per material (and per presence of texture coordinates), in first-use order.
        std::map<std::pair<unsigned, bool>, size_t> batch_of;
        for (unsigned i = 0; i < source.mNumMeshes; ++i) {
            if (source.mMeshes[i] >= source_.mNumMeshes) fail("a node names a mesh that does not exist");
            const aiMesh& part = *source_.mMeshes[source.mMeshes[i]];
            if (part.mMaterialIndex >= source_.mNumMaterials) fail("a mesh names a material that does not exist");
            const aiMaterial& material = *source_.mMaterials[part.mMaterialIndex];
            const std::string name = material.GetName().C_Str();
            const bool mapped = material_chosen(name, options_.environment_mapped, "[env]");
            const MaterialTexture texture = texture_of(material);
            // Environment mapping makes its own coordinates, and one colour needs none.
            const bool textured = texture.index >= 0 && (part.HasTextureCoords(0) || mapped || texture.plain);
            const auto [slot, added] = batch_of.try_emplace({part.mMaterialIndex, textured}, mesh->batches.size());
            if (added) {
                MeshBatchC& batch = mesh->batches.emplace_back();
                batch.texture_index = textured ? texture.index : -1;
                batch.environment_mapped = mapped ? 1 : 0;
                batch.second_pass = material_chosen(name, options_.second_pass, "[pass2]") ? 1 : 0;
                batch.vertex_format = textured ? MeshBatchC::kTextureCoordinates : 0;
                batch.vertex_size = batch.stride();
                if (batch.environment_mapped) mesh->environment_mapped = 1;
                if (batch.second_pass) scene_->needs_second_pass = true;
            }
            append_triangles(part, mesh->batches[slot->second]);
        }
        return mesh;
    }

    void append_triangles(const aiMesh& part, MeshBatchC& batch)
    {
        uint64_t triangles = 0;
        for (unsigned f = 0; f < part.mNumFaces; ++f)
            if (part.mFaces[f].mNumIndices == 3) ++triangles;
        const uint64_t vertices = uint64_t(batch.vertex_count) + triangles * 3;
        vertex_bytes_ += triangles * 3 * uint64_t(batch.vertex_size);
        if (vertices > uint64_t(INT32_MAX) || vertex_bytes_ > kMaxVertexBytes)
            fail("mesh \"" + name_of(part.mName) + "\" makes " + std::to_string(vertices) +
                 " vertices; a stored scene holds at most " + std::to_string(kMaxVertexBytes) + " bytes of them");
        const bool textured = batch.has_texture_coordinates();
        batch.vertex_data.reserve(size_t(vertices) * size_t(batch.vertex_size));
        for (unsigned f = 0; f < part.mNumFaces; ++f) {
            const aiFace& face = part.mFaces[f];
            if (face.mNumIndices != 3) continue;
            for (unsigned k = 0; k < 3; ++k) {
                const unsigned i = face.mIndices[k];
                if (i >= part.mNumVertices) fail("mesh \"" + name_of(part.mName) + "\" has a face past its vertices");
                float vertex[8];
                float* out = vertex;
                if (textured) {
                    const aiVector3D uv = part.HasTextureCoords(0) ? part.mTextureCoords[0][i] : aiVector3D();
                    *out++ = uv.x;
                    *out++ = uv.y;
                }
                const aiVector3D normal = part.HasNormals() ? part.mNormals[i] : aiVector3D(0, 0, 1);
                const aiVector3D position = part.mVertices[i] * options_.scale;
                for (float value : {normal.x, normal.y, normal.z, position.x, position.y, position.z}) *out++ = value;
                const auto* bytes = reinterpret_cast<const uint8_t*>(vertex);
                batch.vertex_data.insert(batch.vertex_data.end(), bytes, bytes + batch.vertex_size);
            }
        }
        batch.vertex_count = int32_t(vertices);
    }

    struct MaterialTexture {
        int index = -1;
        // One colour: every texture coordinate shows it.
        bool plain = false;
    };

    // The scene texture of the material: its base colour picture, or a picture of one texel of its
    // base (or diffuse) colour, as the stored scene has no colours of its own; added on first use.
    // -1 without either, or for plain white, which is what the engine draws untextured.
    MaterialTexture texture_of(const aiMaterial& material)
    {
        const std::string material_name = material.GetName().C_Str();
        const auto& shown = options_.document_pictures;
        if (std::find(shown.begin(), shown.end(), material_name) != shown.end())
            return {add_texture("\n" + material_name, [&] {
                return ImportedTexture{material_name, {}, material_name};
            })};
        aiString path;
        if (material.GetTexture(aiTextureType_BASE_COLOR, 0, &path) == AI_SUCCESS ||
            material.GetTexture(aiTextureType_DIFFUSE, 0, &path) == AI_SUCCESS)
            return {add_texture(path.C_Str(), [&] { return load_texture(path, material); })};
        aiColor4D colour;
        if (aiGetMaterialColor(&material, AI_MATKEY_BASE_COLOR, &colour) != AI_SUCCESS &&
            aiGetMaterialColor(&material, AI_MATKEY_COLOR_DIFFUSE, &colour) != AI_SUCCESS)
            return {};
        const std::array<float, 4> channels{colour.r, colour.g, colour.b, colour.a};
        std::vector<uint8_t> texel;
        for (float channel : channels)
            texel.push_back(
                uint8_t(std::isfinite(channel) ? std::lround(std::clamp(channel, 0.0f, 1.0f) * 255.0f) : 0));
        if (texel == std::vector<uint8_t>{255, 255, 255, 255}) return {};
        char name[16];
        std::snprintf(name, sizeof name, "#%02x%02x%02x%02x", texel[0], texel[1], texel[2], texel[3]);
        // Prefixes no texture path starts with keep colours, document pictures and files apart.
        const int index = add_texture(std::string("\r") + name, [&] {
            return ImportedTexture{name, {1, 1, 32, texel}, {}};
        });
        return {index, true};
    }

    // The scene texture under `key`, made by `make` on first use.
    template <typename Make>
    int add_texture(const std::string& key, Make&& make)
    {
        if (const auto found = texture_by_key_.find(key); found != texture_by_key_.end()) return found->second;
        ImportedTexture texture = make();
        const int index = scene_->add_texture().index;
        textures_.push_back(std::move(texture));
        texture_by_key_.emplace(key, index);
        return index;
    }

    ImportedTexture load_texture(const aiString& path, const aiMaterial& material) const
    {
        const std::string key = path.C_Str();
        ImportedTexture texture;
        std::string error;
        if (const aiTexture* embedded = source_.GetEmbeddedTexture(path.C_Str())) {
            texture.name = path_.filename().string() + key;
            if (!decode_embedded(*embedded, texture, error)) fail(error);
        } else {
            std::string relative = key;
            if (relative.rfind("file://", 0) == 0) relative.erase(0, 7);
            std::replace(relative.begin(), relative.end(), '\\', '/');
            if (const auto problem = folder_.refusal(relative, kMaxPictureFileBytes))
                where_.fail(folder_.refused(key, *problem));
            const std::filesystem::path file = path_.parent_path() / relative;
            texture.name = file.filename().string();
            const std::vector<uint8_t> bytes = read_texture_file(file, material);
            if (!decode_texture(bytes, file.string(), texture.picture, error)) fail(error);
        }
        return texture;
    }

    std::vector<uint8_t> read_texture_file(const std::filesystem::path& file, const aiMaterial& material) const
    {
        std::vector<uint8_t> bytes;
        std::string error;
        if (!read_asset_file(file, kMaxPictureFileBytes, bytes, error))
            fail("texture " + file.string() + " of material \"" + name_of(material.GetName()) + "\": " + error);
        return bytes;
    }

    bool decode_embedded(const aiTexture& embedded, ImportedTexture& texture, std::string& error) const
    {
        const std::string name = path_.string() + " (embedded picture " + texture.name + ")";
        if (embedded.mHeight == 0)
            return decode_texture({reinterpret_cast<const uint8_t*>(embedded.pcData), embedded.mWidth}, name,
                                  texture.picture, error);
        if (embedded.mWidth > unsigned(kMaxPictureSide) || embedded.mHeight > unsigned(kMaxPictureSide)) {
            error = name + ": texture too large";
            return false;
        }
        // Raw BGRA texels, top row first.
        PngPicture& picture = texture.picture;
        picture = {int(embedded.mWidth), int(embedded.mHeight), 32, {}};
        picture.pixels.reserve(size_t(embedded.mWidth) * embedded.mHeight * 4);
        for (size_t i = 0; i < size_t(embedded.mWidth) * embedded.mHeight; ++i) {
            const aiTexel& t = embedded.pcData[i];
            picture.pixels.insert(picture.pixels.end(), {t.r, t.g, t.b, t.a});
        }
        return true;
    }

    int32_t to_ticks(double time, double ticks_per_second) const
    {
        const double ticks =
            std::round(time / ticks_per_second * scene_->frames_per_second * double(scene_->ticks_per_frame));
        if (!(std::abs(ticks) <= double(INT32_MAX))) fail("an animation key lies beyond the scene's time range");
        return int32_t(ticks);
    }

    void convert_animation(const aiAnimation& animation)
    {
        const double per_second = animation.mTicksPerSecond > 0.0 ? animation.mTicksPerSecond : 25.0;
        double first = INFINITY;
        double last = -INFINITY;
        auto note = [&](double time) {
            first = std::min(first, time);
            last = std::max(last, time);
        };
        for (unsigned c = 0; c < animation.mNumChannels; ++c) {
            const aiNodeAnim& channel = *animation.mChannels[c];
            const auto found = names_.find(channel.mNodeName.C_Str());
            if (found == names_.end()) continue;
            SceneNodeC& node = *found->second;
            for (unsigned k = 0; k < channel.mNumPositionKeys; ++k) {
                const aiVectorKey& key = channel.mPositionKeys[k];
                node.position_keys.push_back({to_ticks(key.mTime, per_second), to_vector(place(key.mValue, node))});
                note(key.mTime);
            }
            for (unsigned k = 0; k < channel.mNumRotationKeys; ++k) {
                const aiQuatKey& key = channel.mRotationKeys[k];
                QuatC value = orient(key.mValue, node);
                // Neighbouring keys on one hemisphere: the scene's slerp takes the arc it is given.
                if (!node.rotation_keys.empty()) {
                    const QuatC& before = node.rotation_keys.back().value;
                    if (before.x * value.x + before.y * value.y + before.z * value.z + before.w * value.w < 0.0f)
                        value = {-value.x, -value.y, -value.z, -value.w};
                }
                node.rotation_keys.push_back({to_ticks(key.mTime, per_second), value});
                note(key.mTime);
            }
            for (unsigned k = 0; k < channel.mNumScalingKeys; ++k) {
                const aiVectorKey& key = channel.mScalingKeys[k];
                node.scale_keys.push_back({to_ticks(key.mTime, per_second), to_vector(key.mValue)});
                note(key.mTime);
            }
        }
        if (first > last) return;
        scene_->first_frame = int32_t(std::floor(to_ticks(first, per_second) / double(scene_->ticks_per_frame)));
        scene_->last_frame = int32_t(std::ceil(to_ticks(last, per_second) / double(scene_->ticks_per_frame)));
    }

    // Cameras and lights are listed in the order a stored scene lists them when it loads.
    void register_special_nodes(SceneNodeC& node)
    {
        if (node.object_index >= 0) scene_->register_special_node(node, node.object_type);
        for (const auto& child : node.children) register_special_nodes(*child);
    }

    const aiScene& source_;
    std::filesystem::path path_;
    const ModelFolder& folder_;
    const SceneImportOptions& options_;
    const JsonPath& where_;
    std::unique_ptr<Scene3DC> scene_;
    std::vector<ImportedTexture> textures_;
    std::map<std::string, int> texture_by_key_;
    // The first node of each name, for animation channels.
    std::map<std::string, SceneNodeC*> names_;
    SceneNodeC* top_ = nullptr;
    aiQuaternion up_turn_;
    bool gltf_ = false;
    uint64_t vertex_bytes_ = 0;
};

}  // namespace

ImportedScene import_scene_file(const std::filesystem::path& path, const SceneImportOptions& options,
                                const JsonPath& where)
{
    if (!(options.scale > 0.0f) || !std::isfinite(options.scale))
        where.fail(path.string() + ": the scale must be a positive number");
    std::error_code absent;
    if (!std::filesystem::exists(path, absent)) where.fail(path.string() + ": no such file");
    {
        std::vector<uint8_t> bytes;
        std::string error;
        if (!read_asset_file(path, kMaxModelFileBytes, bytes, error)) where.fail(error);
        if (const auto problem = check_gltf(bytes, Scene3DC::kMaxDepth)) where.fail(path.string() + ": " + *problem);
    }
    const ModelFolder folder(path);
    Assimp::Importer importer;
    auto* files = new ModelFileSystem(folder);
    importer.SetIOHandler(files);  // the importer owns it
    // Points and lines are sorted out (and skipped); missing normals are made smooth.
    const aiScene* source =
        importer.ReadFile(path.string(), aiProcess_Triangulate | aiProcess_GenSmoothNormals | aiProcess_SortByPType |
                                             aiProcess_ValidateDataStructure);
    if (!files->get_refusal().empty()) where.fail(files->get_refusal());
    if (!source || !source->mRootNode || (source->mFlags & AI_SCENE_FLAGS_INCOMPLETE))
        where.fail(path.string() + ": not a 3D file Assimp can read (" + importer.GetErrorString() + ")");
    return Converter(*source, path, folder, options, where).run();
}

float imported_camera_fov(const Scene3DC& scene, int index)
{
    const auto cameras = scene.get_camera_nodes();
    if (index < 0 || size_t(index) >= cameras.size()) return 0.0f;
    const auto* camera = dynamic_cast<const CameraObjectC*>(cameras[size_t(index)]->object);
    if (!camera) return 0.0f;
    const float vertical = std::bit_cast<float>(camera->stored_values[0]);
    return std::isfinite(vertical) && vertical > 0.0f && vertical < 180.0f ? vertical : 0.0f;
}

}  // namespace lumivera
