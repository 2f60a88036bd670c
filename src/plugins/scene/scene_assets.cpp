/*
 * Describes the scene plug-in's three file kinds to the JSON build, describe and outline commands.
 * Each handler answers its class id and the fields its entry may carry. import reads those fields
 * from an entry into an existing importable, describe writes them back, and outline gives one line
 * of text. Each method first casts to its own class and does nothing on any other importable, and
 * scene_asset_handlers hands all three out as one static list.
 */
#include "plugins/scene/scene_assets.h"
#include "plugins/scene/scene_plugin.h"

#include "describe/json_path.h"
#include "describe/json_text.h"
#include "docfile/chunk_writer.h"
#include "plugins/scene/scene.h"
#include "plugins/scene/scene_to_image.h"
#include "plugins/scene/shared_buffer.h"
#include "timeline/document.h"
#include "timeline/file_handle.h"
#include "timeline/file_list.h"
#include "timeline/importable.h"

namespace lumivera {

namespace {

// The keys each handler's import reads and describe writes, as get_fields reports them.
constexpr std::string_view kSceneFields[] = {"composition"};
constexpr std::string_view kSceneToImageFields[] = {"scene", "shared_buffer"};
constexpr std::string_view kSharedBufferFields[] = {"width", "height"};

// Answers "none" when the file has no index. Otherwise it answers "file", the index as JSON, and
// the name as a quoted JSON string, taken from the importable when there is one and from the
// handle otherwise.
std::string reference_text(const FileHandleC* file, const AssetDescribeContext& context)
{
    const nlohmann::json index = file_index_json(file, context.options);
    if (index.is_null()) return "none";
    const ImportableC* importable = file->get_importable();
    // A null name becomes an empty string.
    const char* name = importable ? importable->get_file_name() : file->get_name();
    return "file " + index.dump() + " " + text_json(name ? name : "").dump();
}

}  // namespace

// Scene

ClassId SceneAssets::get_class_id() const
{
    return SceneC::kClassId;
}

std::span<const std::string_view> SceneAssets::get_fields() const
{
    return kSceneFields;
}

void SceneAssets::import(ImportableC& importable, const JsonPath& entry, const AssetBuildContext& context) const
{
    auto* scene = dynamic_cast<SceneC*>(&importable);
    // Without a "composition" key the scene's composition is left untouched.
    if (!scene || !entry.has("composition")) return;
    const JsonPath composition = entry["composition"];
    if (!composition.value().is_object()) composition.fail("expected an object");
    // The entry's name and the composition's are one stored text.
    if (entry.has("name") && composition.has("name") &&
        composition["name"].as_text(kMaxNameLength) != entry["name"].as_text(kMaxTextLength))
        composition["name"].fail("a scene's composition is named by its file entry (\"name\")");
    // The entry is built into the composition the scene already holds, which keeps its observer.
    context.build_composition(composition, *scene->get_composition());
}

void SceneAssets::describe(const ImportableC& importable, nlohmann::json& entry,
                           const AssetDescribeContext& context) const
{
    const auto* scene = dynamic_cast<const SceneC*>(&importable);
    if (!scene || !scene->get_composition()) return;
    // The composition goes out whole under "composition", the same key import reads back.
    entry["composition"] = context.composition_json(*scene->get_composition());
}

const CompositionC* SceneAssets::nested_composition(const ImportableC& importable) const
{
    const auto* scene = dynamic_cast<const SceneC*>(&importable);
    // Gives the scene's composition to callers that walk nested compositions; any other importable
    // answers null.
    return scene ? scene->get_composition() : nullptr;
}

std::vector<std::string> SceneAssets::outline(const ImportableC& importable, const AssetDescribeContext& context) const
{
    const auto* scene = dynamic_cast<const SceneC*>(&importable);
    if (!scene || !scene->get_composition()) return {};
    return context.composition_outline(*scene->get_composition());
}

// Scene to Image

ClassId SceneToImageAssets::get_class_id() const
{
    return SceneToImageC::kClassId;
}

std::span<const std::string_view> SceneToImageAssets::get_fields() const
{
    return kSceneToImageFields;
}

void SceneToImageAssets::import(ImportableC& importable, const JsonPath& entry, const AssetBuildContext& context) const
{
    auto* source = dynamic_cast<SceneToImageC*>(&importable);
    if (!source) return;
    const FileListC& files = context.document.get_file_list();
    // Each reference is optional, and a missing key leaves the current reference as it is.
    // read_entry_reference is given the class id and name the referenced file must have.
    if (entry.has("scene"))
        source->set_scene_file(read_entry_reference(entry["scene"], files, SceneC::kClassId, SceneC::kClassName));
    if (entry.has("shared_buffer"))
        source->set_shared_buffer_file(
            read_entry_reference(entry["shared_buffer"], files, SharedBufferC::kClassId, SharedBufferC::kClassName));
}

void SceneToImageAssets::describe(const ImportableC& importable, nlohmann::json& entry,
                                  const AssetDescribeContext& context) const
{
    const auto* source = dynamic_cast<const SceneToImageC*>(&importable);
    if (!source) return;
    // Both keys are always written, and file_index_json decides what an absent file looks like.
    entry["scene"] = file_index_json(source->get_scene_file(), context.options);
    entry["shared_buffer"] = file_index_json(source->get_shared_buffer_file(), context.options);
}

std::vector<std::string> SceneToImageAssets::outline(const ImportableC& importable,
                                                     const AssetDescribeContext& context) const
{
    const auto* source = dynamic_cast<const SceneToImageC*>(&importable);
    if (!source) return {};
    // Both references go into one line, each formatted by reference_text.
    return {"scene: " + reference_text(source->get_scene_file(), context) +
            ", shared buffer: " + reference_text(source->get_shared_buffer_file(), context)};
}

// Shared Buffer

ClassId SharedBufferAssets::get_class_id() const
{
    return SharedBufferC::kClassId;
}

std::span<const std::string_view> SharedBufferAssets::get_fields() const
{
    return kSharedBufferFields;
}

void SharedBufferAssets::import(ImportableC& importable, const JsonPath& entry, const AssetBuildContext&) const
{
    auto* buffer = dynamic_cast<SharedBufferC*>(&importable);
    if (!buffer) return;
    // A missing width or height keeps the buffer's current value, and set_size gets both together.
    buffer->set_size(entry.has("width") ? entry["width"].as_int32() : buffer->get_buffer_width(),
                     entry.has("height") ? entry["height"].as_int32() : buffer->get_buffer_height());
}

void SharedBufferAssets::describe(const ImportableC& importable, nlohmann::json& entry,
                                  const AssetDescribeContext&) const
{
    const auto* buffer = dynamic_cast<const SharedBufferC*>(&importable);
    if (!buffer) return;
    entry["width"] = buffer->get_buffer_width();
    entry["height"] = buffer->get_buffer_height();
}

std::vector<std::string> SharedBufferAssets::outline(const ImportableC& importable, const AssetDescribeContext&) const
{
    const auto* buffer = dynamic_cast<const SharedBufferC*>(&importable);
    if (!buffer) return {};
    // For example, a 640 by 480 buffer reads "buffer 640 x 480".
    return {"buffer " + std::to_string(buffer->get_buffer_width()) + " x " +
            std::to_string(buffer->get_buffer_height())};
}

AssetHandlers scene_asset_handlers()
{
    // The handlers are built on the first call and kept, and the array gives their order: scene,
    // scene to image, shared buffer.
    static const SceneAssets nested_scenes;
    static const SceneToImageAssets scene_pictures;
    static const SharedBufferAssets shared_buffers;
    static const AssetHandler* const handlers[] = {&nested_scenes, &scene_pictures, &shared_buffers};
    return handlers;
}

}  // namespace lumivera
