/*
 * Builds, describes, outlines and extracts the document entries that hold a 3D scene, and sets a
 * Simple Engine's field of view from its model's camera. Importing an entry either loads a stored
 * scene file, recognised by the document magic, or converts a 3D file through import_scene_file.
 * In a conversion, each texture becomes a new picture entry or a reference to an existing picture
 * chosen per material. Describing writes the scene's header, texture file indices, object
 * summaries and node tree as JSON, and outlining counts the same parts into one line. Extracting
 * writes the scene as a scene file, and add_extracted_paths points the description's "path" at
 * that file. take_fov_from_camera reads the engine's model and camera at the first time that shows
 * a scene, and turns the camera's vertical angle into a horizontal one for the effect's shape.
 */
#include "plugins/scene3d/import/scene3d_assets.h"

#include "describe/json_path.h"
#include "docfile/chunk_reader.h"
#include "docfile/chunk_writer.h"
#include "params/controller.h"
#include "params/file_parameter.h"
#include "params/float_parameter.h"
#include "params/int_parameter.h"
#include "params/parameter_group.h"
#include "params/vector_parameter.h"
#include "platform/asset_file.h"
#include "platform/atomic_file.h"
#include "platform/png_file.h"
#include "plugins/image/png_image.h"
#include "plugins/scene3d/ase_importer.h"
#include "plugins/scene3d/import/import3d_plugin.h"
#include "plugins/scene3d/import/scene_import.h"
#include "plugins/scene3d/scene_format.h"
#include "plugins/scene3d/simple_engine_effect.h"
#include "timeline/composition.h"
#include "timeline/document.h"
#include "timeline/effect.h"
#include "timeline/file_handle.h"
#include "timeline/file_list.h"
#include "timeline/picture_importable.h"
#include "timeline/time_key.h"

#include <algorithm>
#include <cmath>
#include <fstream>

namespace lumivera {

namespace {

// The fields a scene entry may carry. "scene" is what describe writes; import reads only "path"
// and the conversion options from them.
constexpr std::string_view kFields[] = {
    "path", "scene", "scale", "up", "environment_mapped", "second_pass", "material_pictures"};
// Fields that only a 3D file (not a stored scene file) takes.
constexpr std::string_view kConversionFields[] = {"scale", "up", "environment_mapped", "second_pass",
                                                  "material_pictures"};
// A scene file holds the importer's scene chunk inside one chunk of its own.
constexpr uint32_t kSceneFileChunk = 0x10;

nlohmann::json vector_json(const Vector3C& v)
{
    return {v.x, v.y, v.z};
}

// Components in x, y, z, w order; rotation keys below use the same order after their time.
nlohmann::json quat_json(const QuatC& q)
{
    return {q.x, q.y, q.z, q.w};
}

// Recurses through the children, so the JSON nests as deep as the node tree. "object_type" is
// written only when the node names an object (object_index >= 0). Position and scale keys become
// [time, x, y, z] arrays, and rotation keys become [time, x, y, z, w].
nlohmann::json node_json(const SceneNodeC& node)
{
    nlohmann::json json = {{"index", node.index}, {"object", node.object_index}};
    if (node.object_index >= 0) json["object_type"] = node.object_type;
    json["position"] = vector_json(node.position);
    json["rotation"] = quat_json(node.rotation);
    json["scale"] = vector_json(node.scale);
    json["offset_position"] = vector_json(node.offset_position);
    json["offset_rotation"] = quat_json(node.offset_rotation);
    json["offset_scale"] = vector_json(node.offset_scale);
    auto vector_keys = [](const std::vector<VectorKey>& keys) {
        nlohmann::json out = nlohmann::json::array();
        for (const VectorKey& key : keys) out.push_back({key.time, key.value.x, key.value.y, key.value.z});
        return out;
    };
    json["position_keys"] = vector_keys(node.position_keys);
    json["scale_keys"] = vector_keys(node.scale_keys);
    nlohmann::json rotation_keys = nlohmann::json::array();
    for (const RotationKey& key : node.rotation_keys)
        rotation_keys.push_back({key.time, key.value.x, key.value.y, key.value.z, key.value.w});
    json["rotation_keys"] = rotation_keys;
    nlohmann::json children = nlohmann::json::array();
    for (const auto& child : node.children) children.push_back(node_json(*child));
    json["children"] = children;
    return json;
}

// A missing object becomes JSON null, so objects[i] in describe stays object i. Meshes list each
// batch's texture index, flags as booleans and vertex layout; cameras add their target index; any
// other type gives only its type.
nlohmann::json object_json(const SceneObjectC* object)
{
    if (!object) return nullptr;
    nlohmann::json json = {{"type", object->get_type()}};
    if (const auto* mesh = dynamic_cast<const MeshObjectC*>(object)) {
        // Vertex arrays are summarised: the scene file holds them.
        nlohmann::json batches = nlohmann::json::array();
        for (const MeshBatchC& batch : mesh->batches)
            batches.push_back({{"texture", batch.texture_index},
                               {"second_pass", batch.second_pass != 0},
                               {"environment_mapped", batch.environment_mapped != 0},
                               {"vertex_format", batch.vertex_format},
                               {"vertex_count", batch.vertex_count},
                               {"vertex_size", batch.vertex_size}});
        json["batches"] = batches;
    } else if (const auto* camera = dynamic_cast<const CameraObjectC*>(object)) {
        json["target"] = camera->target_index;
    }
    return json;
}

struct SceneCounts {
    int meshes = 0;
    int batches = 0;
    int64_t vertices = 0;
};

// Only mesh objects count. For example, two meshes with 3 and 1 batches of 100 vertices each give
// 2 meshes, 4 batches and 400 vertices; vertices are summed in 64 bits.
SceneCounts count(const Scene3DC& scene)
{
    SceneCounts counts;
    for (int i = 0; i < scene.get_object_count(); ++i) {
        const auto* mesh = dynamic_cast<const MeshObjectC*>(scene.get_object(i));
        if (!mesh) continue;
        ++counts.meshes;
        counts.batches += int(mesh->batches.size());
        for (const MeshBatchC& batch : mesh->batches) counts.vertices += batch.vertex_count;
    }
    return counts;
}

}  // namespace

ClassId Scene3DAssets::get_class_id() const
{
    return AseImporterC::kClassId;
}

std::span<const std::string_view> Scene3DAssets::get_fields() const
{
    return kFields;
}

// For example, entry 3 gives "file3_scene.l3d". extract and add_extracted_paths both build the
// name here, so the written file and the described path agree.
std::string Scene3DAssets::extracted_name(int entry)
{
    return "file" + std::to_string(entry) + "_scene.l3d";
}

namespace {

// A stored scene file starts with the document magic; anything else is left to Assimp, which
// says what is wrong with a file that is not there or not a regular file.
bool is_scene_file(const std::string& path)
{
    std::error_code error;
    // An absent path, a folder or a failed status check counts as no scene file, which sends the
    // path to conversion.
    if (!std::filesystem::is_regular_file(path, error)) return false;
    std::string magic(kDocumentMagic.size(), '\0');
    std::ifstream in(path, std::ios::binary);
    // A file shorter than the magic fails the read and is therefore converted instead.
    return in.read(magic.data(), std::streamsize(magic.size())) && magic == kDocumentMagic;
}

void load_scene_file(AseImporterC& importer, const JsonPath& field, const std::string& path)
{
    uint64_t size = 0;
    std::string error;
    // Every refusal is reported on the entry's "path" field, which the caller passes as `field`.
    if (!check_asset_file(path, kMaxStreamedFileBytes, size, error)) field.fail(error);
    ChunkReaderC reader;
    if (reader.open(path.c_str(), kDocumentMagic) != kOk) field.fail(path + " cannot be read as a scene file");
    // The first chunk must be the scene-file chunk that extract writes around the importer's own
    // scene chunk.
    if (reader.open_chunk() != kOk || reader.get_chunk_id() != kSceneFileChunk) field.fail(path + " holds no scene");
    // The entry's name is the document's, not the one stored with the scene.
    const std::string name = importer.get_file_name();
    const int result = importer.load(reader);
    importer.set_file_name(name);
    // Only the reader's first error message is passed on; without one, a generic message names the
    // file.
    if (!is_success(result)) {
        const int messages = reader.get_error_message_count();
        field.fail(path + ": " + (messages > 0 ? reader.get_error_message(0) : "the scene is damaged"));
    }
    // A load that reports success but leaves the importer without a scene is refused as well.
    if (!importer.get_scene()) field.fail(path + " holds no scene of a known format");
}

// An absent field gives an empty list; each name is text of at most kMaxTextLength characters.
std::vector<std::string> material_names(const JsonPath& entry, std::string_view field)
{
    std::vector<std::string> names;
    if (!entry.has(field)) return names;
    const JsonPath list = entry[field];
    list.expect_array();
    for (size_t i = 0; i < list.size(); ++i) names.push_back(list[i].as_text(kMaxTextLength));
    return names;
}

// Options left out keep SceneImportOptions' defaults. A scale must be finite and above zero; the
// negated comparison also rejects NaN.
SceneImportOptions conversion_options(const JsonPath& entry)
{
    SceneImportOptions options;
    if (entry.has("scale")) {
        options.scale = entry["scale"].as_float();
        if (!(options.scale > 0.0f) || !std::isfinite(options.scale)) entry["scale"].fail("expected a positive number");
    }
    if (entry.has("up")) {
        // Reading at most one character makes up[0] either 'y' or 'z' once the check below passes.
        const std::string up = entry["up"].as_text(1);
        if (up != "y" && up != "z") entry["up"].fail("expected \"y\" or \"z\"");
        options.up = up[0];
    }
    options.environment_mapped = material_names(entry, "environment_mapped");
    options.second_pass = material_names(entry, "second_pass");
    if (entry.has("material_pictures")) {
        const JsonPath pictures = entry["material_pictures"];
        if (!pictures.value().is_object()) pictures.fail("expected an object of material names and file entries");
        // Only the material names are taken here; the entries they name are resolved per texture
        // by material_picture after conversion.
        for (const auto& item : pictures.value().items()) options.document_pictures.push_back(item.key());
    }
    return options;
}

// Converts a 3D file; its textures become pictures that join the document after the
// description's entries.
// The picture entry a material chosen in "material_pictures" shows.
FileHandleC* material_picture(const JsonPath& entry, const std::string& material, const FileListC& files)
{
    const JsonPath reference = entry["material_pictures"][material];
    const auto is_picture = [](const ImportableC& importable) {
        return dynamic_cast<const PictureImportableC*>(&importable) != nullptr;
    };
    FileHandleC* file = read_entry_reference(reference, files, is_picture, "picture");
    // The reference may resolve to no entry, or to an entry that is not a picture; both are
    // refused on the reference itself.
    if (!file || !file->get_importable() || !is_picture(*file->get_importable()))
        reference.fail("expected a picture entry");
    return file;
}

void convert_3d_file(AseImporterC& importer, const JsonPath& entry, const std::string& path,
                     const AssetBuildContext& context)
{
    AddedFiles& added = context.added;
    ImportedScene imported = import_scene_file(path, conversion_options(entry), entry["path"]);
    // The options are read a second time to get a list of material names that this loop strikes
    // off as textures use them.
    std::vector<std::string> unused = conversion_options(entry).document_pictures;
    // Texture i of the import is texture i of the scene, so each handle set or added here lands on
    // the matching scene texture.
    for (size_t i = 0; i < imported.textures.size(); ++i) {
        ImportedTexture& texture = imported.textures[i];
        // A texture whose material the description maps to a picture reuses that entry, and no new
        // picture is made for it.
        if (!texture.material.empty()) {
            imported.scene->get_texture(int32_t(i))->file_handle =
                material_picture(entry, texture.material, context.document.get_file_list());
            std::erase(unused, texture.material);
            continue;
        }
        PngPicture& picture = texture.picture;
        // Texture row 0 is the bottom of the picture.
        flip_rows(picture.pixels, picture.width, picture.height, picture.bits_per_pixel / 8);
        auto image = std::make_unique<PngImageC>();
        image->set_file_name(texture.name.substr(0, kMaxNameLength));
        if (!image->add_picture(picture.width, picture.height, picture.bits_per_pixel, picture.pixels))
            entry["path"].fail(path + ": texture " + texture.name + " cannot be stored");
        // The image is released to `added` together with the address of the scene texture's file
        // handle.
        added.add(image.release(), &imported.scene->get_texture(int32_t(i))->file_handle);
    }
    // Only the first material that no texture used is named in the refusal.
    if (!unused.empty()) entry["material_pictures"][unused.front()].fail("no mesh of " + path + " uses this material");
    // The scene moves into the importer last, after every texture has been resolved or added.
    importer.set_scene(std::move(imported.scene));
}

}  // namespace

void Scene3DAssets::import(ImportableC& importable, const JsonPath& entry, const AssetBuildContext& context) const
{
    auto* importer = dynamic_cast<AseImporterC*>(&importable);
    // Entries of another class, or entries without "path", are left untouched.
    if (!importer || !entry.has("path")) return;
    const JsonPath field = entry["path"];
    const std::string path = field.as_path(context.base).string();
    if (!is_scene_file(path)) {
        convert_3d_file(*importer, entry, path, context);
        return;
    }
    // A stored scene is already converted, so any conversion option in the entry is refused rather
    // than ignored.
    for (std::string_view option : kConversionFields)
        if (entry.has(option)) entry[option].fail("only a 3D file takes this option, not a stored scene");
    load_scene_file(*importer, field, path);
}

void Scene3DAssets::describe(const ImportableC& importable, nlohmann::json& entry, const AssetDescribeContext&) const
{
    const auto* importer = dynamic_cast<const AseImporterC*>(&importable);
    const Scene3DC* scene = importer ? importer->get_scene() : nullptr;
    if (!scene) return;
    nlohmann::json textures = nlohmann::json::array();
    // Each texture is described by the file index its handle stores, not by the picture itself.
    for (int i = 0; i < scene->get_texture_count(); ++i) textures.push_back(scene->get_texture(i)->file_index);
    nlohmann::json objects = nlohmann::json::array();
    for (int i = 0; i < scene->get_object_count(); ++i) objects.push_back(object_json(scene->get_object(i)));
    entry["scene"] = {{"format_version", scene->version},
                      {"frames_per_second", scene->frames_per_second},
                      {"ticks_per_frame", scene->ticks_per_frame},
                      {"first_frame", scene->first_frame},
                      {"last_frame", scene->last_frame},
                      {"textures", textures},
                      {"objects", objects},
                      {"root", node_json(scene->get_root())}};
}

std::vector<std::string> Scene3DAssets::outline(const ImportableC& importable, const AssetDescribeContext&) const
{
    const auto* importer = dynamic_cast<const AseImporterC*>(&importable);
    const Scene3DC* scene = importer ? importer->get_scene() : nullptr;
    // An importer without a scene still gives one line, so the outline always has at least one
    // entry.
    if (!scene) return {"no scene"};
    const SceneCounts counts = count(*scene);
    return {"scene format " + std::to_string(scene->version) + ": " + std::to_string(scene->get_node_count()) +
            " nodes, " + std::to_string(counts.meshes) + " meshes, " + std::to_string(counts.batches) + " batches, " +
            std::to_string(counts.vertices) + " vertices, " + std::to_string(scene->get_camera_nodes().size()) +
            " cameras, " + std::to_string(scene->get_light_nodes().size()) + " lights, " +
            std::to_string(scene->get_texture_count()) + " textures, frames " + std::to_string(scene->first_frame) +
            " to " + std::to_string(scene->last_frame) + " at " + std::to_string(scene->frames_per_second) +
            " per second"};
}

bool Scene3DAssets::extract(const ImportableC& importable, int index, const std::filesystem::path& dir,
                            std::string& error) const
{
    const auto* importer = dynamic_cast<const AseImporterC*>(&importable);
    // No scene means there is nothing to write, and that counts as success with no file written.
    if (!importer || !importer->get_scene()) return true;
    const std::string path = (dir / extracted_name(index)).string();
    std::string problem;
    const bool written = write_atomically(
        path,
        [&](const std::string& temporary) {
            ChunkWriterC writer;
            if (writer.open(temporary.c_str(), kDocumentMagic) == kOk) {
                // The outer chunk (version 1) wraps the importer's scene chunk at kSceneVersion,
                // which is the layout load_scene_file expects.
                writer.begin_chunk(kSceneFileChunk, 1);
                writer.begin_chunk(AseImporterC::kSceneChunk, uint32_t(kSceneVersion));
                write_scene(writer, *importer->get_scene());
                writer.end_chunk();
                writer.end_chunk();
                writer.close();
            }
            // The callback reports success only when the writer holds no error after the chunks
            // are closed.
            return writer.get_error() == kOk;
        },
        problem);
    // When write_atomically gives no reason, a generic message names the path.
    if (!written) error = problem.empty() ? path + " cannot be written" : problem;
    return written;
}

void Scene3DAssets::add_extracted_paths(nlohmann::json& entry, int index, const std::filesystem::path& dir) const
{
    // Only entries that describe gave a "scene" get the extracted file as their path.
    if (entry.contains("scene")) entry["path"] = (dir / extracted_name(index)).string();
}

AssetHandlers import3d_asset_handlers()
{
    // Static handlers outlive every call, so the pointers handed out stay valid.
    static const Scene3DAssets scenes;
    static const AssetHandler* const handlers[] = {&scenes};
    return handlers;
}

namespace {

// The dynamic_cast result is dereferenced without a check, so `group` and `id` must name a
// parameter of type T.
template <typename T>
T& engine_parameter(EffectC& effect, int group, int id)
{
    return *dynamic_cast<T*>(effect.get_parameter_group(group)->get_parameter(id));
}

// A null file, or an importable that is no scene importer, gives null.
const Scene3DC* scene_of(const FileHandleC* file)
{
    const auto* importer = dynamic_cast<const AseImporterC*>(file ? file->get_importable() : nullptr);
    return importer ? importer->get_scene() : nullptr;
}

}  // namespace

void take_fov_from_camera(const JsonPath& option, EffectC& effect, const CompositionC& composition)
{
    if (!option.as_bool()) return;
    if (effect.get_class_id() != SimpleEngineEffectC::kClassId) option.fail("only a Simple Engine has a camera");
    const auto& model = engine_parameter<FileParameterC>(effect, 1, SimpleEngineEffectC::kModel);
    // The time whose model and camera count: the first key showing a scene when the model is keyed.
    std::vector<int32_t> times{0};
    if (const ControllerC* keys = model.is_animated() ? model.get_controller() : nullptr;
        keys && keys->get_key_count() > 0) {
        times.clear();
        for (int i = 0; i < keys->get_key_count(); ++i) times.push_back(keys->get_key(i)->get_time());
    }
    // Takes the first candidate time whose model is a scene. For example, with keys at 0 and 500
    // where time 0 shows a picture, time 500 sets both the model and the camera read below.
    const auto shown = std::find_if(times.begin(), times.end(),
                                    [&](int32_t time) { return scene_of(model.get_file_handle(time)) != nullptr; });
    if (shown == times.end()) option.fail("the effect's \"Model\" is no 3D scene");
    const Scene3DC& scene = *scene_of(model.get_file_handle(*shown));
    // The camera the engine picks, as its position in the camera list.
    int32_t choice = 0;
    engine_parameter<IntParameterC>(effect, 1, SimpleEngineEffectC::kCamera).get_value(*shown, choice);
    const auto cameras = scene.get_camera_nodes();
    // The camera's position is found by looking up the node that choose_camera picks for the
    // parameter's value in the camera list.
    const int camera = int(std::find(cameras.begin(), cameras.end(), scene.choose_camera(choice)) - cameras.begin());
    const float vertical = imported_camera_fov(scene, camera);
    if (vertical <= 0.0f) option.fail("the model's camera has no known field of view");
    const Vector2C scale = engine_parameter<Vector2ParameterC>(effect, 0, SimpleEngineEffectC::kScale).get_constant();
    // The effect's width-to-height ratio: the composition's ratio times the ratio of the effect's
    // scale, ignoring sign.
    const double aspect = double(composition.get_width()) / double(composition.get_height()) *
                          std::abs(double(scale.x) / double(scale.y));
    // Converts vertical to horizontal by keeping the tangent of the half angle. For example, 60
    // degrees on 1920x1080 at scale 1:1 gives tan 30° × 1.778 = 1.026, atan = 45.7°, so 91.5
    // degrees horizontal.
    const double half = std::atan(std::tan(double(vertical) * 3.14159265358979323846 / 360.0) * aspect);
    if (!std::isfinite(half)) option.fail("the effect's rectangle has no width or height");
    // The half angle in radians is doubled back to whole degrees, then clamped to the 1 to 180
    // range.
    engine_parameter<FloatParameterC>(effect, 1, SimpleEngineEffectC::kFov)
        .set_constant(std::clamp(float(half * 360.0 / 3.14159265358979323846), 1.0f, 180.0f));
}

}  // namespace lumivera
