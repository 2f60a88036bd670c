/*
 * Builds a Document from a JSON description, checking each member through JsonPath as it reads it.
 * build_document checks the total effect count first, then sets the text and builds the file list,
 * the device context and the composition, in that order. build_composition sets the size and tempo
 * before it reads any time, then the markers and the layers; build_layer creates all of a layer's
 * effects before it describes any of them. File entries are created in one pass and their assets
 * imported in a second pass through each class's AssetHandler, whose context can call
 * build_composition for a nested composition. Class names are resolved against the registry by
 * find_class, and every failure goes through JsonPath::fail with the member's path.
 */
#include "authoring/document_build.h"

#include "authoring/name_choices.h"
#include "authoring/parameter_build.h"
#include "authoring/time_argument.h"
#include "core/class_descriptor.h"
#include "core/class_ids.h"
#include "core/class_registry.h"
#include "core/device_context.h"
#include "core/device_interface.h"
#include "describe/json_path.h"
#include "docfile/chunk_writer.h"
#include "plugins/builtin_asset_handlers.h"
#include "timeline/composition.h"
#include "timeline/document.h"
#include "timeline/effect.h"
#include "timeline/file_handle.h"
#include "timeline/file_list.h"
#include "timeline/importable.h"
#include "timeline/layer.h"
#include "timeline/time_key.h"
#include "timeline/time_segment_list.h"

#include <algorithm>
#include <cmath>
#include <ostream>

namespace lumivera {

namespace {

// The names of the registered classes whose objects are `T`s, as inspect prints them.
template <typename T>
std::vector<std::string> class_names_of(const ClassRegistryC& registry)
{
    // Creates and releases one object per class only to test its kind; the names it collects feed
    // name_choices after an unknown name.
    std::vector<std::string> names;
    for (int i = 0; i < registry.get_class_count(); ++i)
        if (const ClassDescriptorC* descriptor = registry.get_class(i))
            if (std::unique_ptr<T, ReleaseObject> object{registry.create_as<T>(descriptor->get_class_id())})
                names.emplace_back(descriptor->get_class_name());
    return names;
}

// The class a description names: "class_id" [first, second] wins, else "class_name" as the
// registry's descriptors name it. An unknown name lists the classes that make a `T`.
template <typename T>
ClassId find_class(const JsonPath& j, const ClassRegistryC& registry)
{
    // A null class_id falls through to the name lookup.
    if (j.has("class_id") && !j["class_id"].is_null()) {
        const ClassId id = j["class_id"].as_class_id();
        // An id must belong to a registered class; the failure is reported at the class_id member.
        if (!registry.find(id)) j["class_id"].fail("no registered class has the id" + id.to_string());
        return id;
    }
    const JsonPath name = j["class_name"];
    // The name match is exact and case-sensitive, unlike print_classes, and the first descriptor
    // that matches either of its names wins. Any class can match here; create_object checks the
    // kind afterwards.
    const std::string text = name.as_text(kMaxTextLength);
    // The descriptor's own name, or the name its objects answer (the class_name inspect prints).
    for (int i = 0; i < registry.get_class_count(); ++i)
        if (const ClassDescriptorC* descriptor = registry.get_class(i);
            descriptor && (text == descriptor->get_name() || text == descriptor->get_class_name()))
            return descriptor->get_class_id();
    name.fail("no registered class of this name" + name_choices(text, class_names_of<T>(registry)));
}

template <typename T>
T* create_object(const JsonPath& j, ClassId id, const ClassRegistryC& registry, const char* what)
{
    // The caller receives the raw object; for a class that does not make a T, the failure names
    // the class id.
    T* object = registry.create_as<T>(id);
    if (!object) j.fail(std::string("the class") + id.to_string() + " does not make " + what);
    return object;
}

void build_segments(const JsonPath& j, TimeSegmentListC& segments, const CompositionC& composition)
{
    // Only offset and keys are accepted.
    j.expect_object({"offset", "keys"});
    // Given keys replace every existing key: the list is emptied, its offset reset to 0 and the
    // keys sorted afterwards, so they may be listed in any order. Without keys, the existing keys
    // stay and only the offset can change.
    if (j.has("keys")) {
        const JsonPath keys = j["keys"];
        keys.expect_array();
        while (segments.get_key_count() > 0) segments.delete_key(0);
        // Keys are stored relative to the offset; add them before it is set.
        segments.set_offset(0);
        for (size_t i = 0; i < keys.size(); ++i) {
            const JsonPath k = keys[i];
            k.expect_object({"time", "flags"});
            TimeKeyC* key = segments.add_key(read_description_time(k["time"], composition));
            // Flags outside 0 to 255 fail at this key.
            if (k.has("flags")) key->set_key_flags(int32_t(k["flags"].as_integer(0, 255)));
        }
        segments.sort_keys();
    }
    // Example: offset 100 with keys 0 and 50 leaves the keys at 0 and 50 and sets the offset to
    // 100.
    if (j.has("offset")) segments.set_offset(read_description_time(j["offset"], composition));
}

// What a layer or an effect described without "segments" gets: one segment over the whole
// composition, in the time its list is asked about (an effect's is shifted by its layer's offset).
void whole_composition(TimeSegmentListC& segments, const CompositionC& composition, int32_t shift)
{
    while (segments.get_key_count() > 0) segments.delete_key(0);
    // The shift is subtracted in 64 bits and clamped to int32, so an extreme offset cannot
    // overflow. Example: length 1000 and a layer offset of 200 give keys -200 and 800.
    segments.add_key(int32_t(std::clamp<int64_t>(int64_t(0) - shift, INT32_MIN, INT32_MAX)));
    segments.add_key(int32_t(std::clamp<int64_t>(int64_t(composition.get_length()) - shift, INT32_MIN, INT32_MAX)));
}

void build_files(const JsonPath& files, Document& document, AssetHandlers handlers, const std::filesystem::path& base)
{
    files.expect_array();
    FileListC& list = document.get_file_list();
    // Every entry exists before any imports its assets, so that an entry can refer to any other.
    std::vector<std::pair<ImportableC*, const AssetHandler*>> imports;
    for (size_t i = 0; i < files.size(); ++i) {
        const JsonPath entry = files[i];
        // The object check has to come first, because the allowed members depend on whether the
        // entry is a folder and, for a file, on its class's handler.
        if (!entry.value().is_object()) entry.fail("expected an object");
        const bool folder = entry.has("folder") && entry["folder"].as_bool();
        FileHandleC* handle = nullptr;
        if (folder) {
            entry.expect_object({"index", "folder", "name", "class_id", "class_name", "parent_index"});
            // A folder without a name gets an empty one.
            handle = list.add_folder(entry.has("name") ? entry["name"].as_text(kMaxTextLength) : "", nullptr);
            // The placeholder keeps imports[i] lined up with files[i]; folders import nothing.
            imports.emplace_back(nullptr, nullptr);
        } else {
            const ClassId id = find_class<ImportableC>(entry, document.get_class_registry());
            const AssetHandler* handler = find_asset_handler(handlers, id);
            std::vector<std::string_view> allowed = {"index",    "folder",     "name",
                                                     "class_id", "class_name", "parent_index"};
            // A class with no handler accepts only the common members.
            if (handler) allowed.insert(allowed.end(), handler->get_fields().begin(), handler->get_fields().end());
            entry.expect_object(allowed);
            ImportableC* importable =
                create_object<ImportableC>(entry, id, document.get_class_registry(), "an importable");
            handle = list.add_file(importable, nullptr);  // owned by the list from here on
            if (entry.has("name")) importable->set_file_name(entry["name"].as_text(kMaxTextLength));
            imports.emplace_back(importable, handler);
        }
        // index is optional, but when given it must equal the entry's position; for example, index
        // 2 on the second entry (position 1) fails.
        if (entry.has("index") && entry["index"].as_int32() != int32_t(i))
            entry["index"].fail("the entry is at position " + std::to_string(i));
        // parent_index is stored as given, without a check here.
        if (entry.has("parent_index")) handle->set_parent_index(entry["parent_index"].as_int32());
    }
    // Collects what the imports add and puts it into the list only after every import has run.
    AddedFiles added;
    // The callback lets a handler build a nested composition against this same document.
    const AssetBuildContext context{document, base, added,
                                    [&document](const JsonPath& description, CompositionC& composition) {
                                        build_composition(description, composition, document);
                                    }};
    // Folders, and files whose class has no handler, are skipped.
    for (size_t i = 0; i < imports.size(); ++i)
        if (const auto [importable, handler] = imports[i]; handler) handler->import(*importable, files[i], context);
    added.add_to(list);
}

void build_devices(const JsonPath& devices, Document& document)
{
    devices.expect_array();
    for (size_t i = 0; i < devices.size(); ++i) {
        const JsonPath entry = devices[i];
        entry.expect_object({"class_id", "class_name", "name"});
        ClassId id;
        // Either class_id or class_name selects the class directly, with find_class's usual
        // precedence.
        if (entry.has("class_id") || entry.has("class_name")) {
            id = find_class<DeviceInterfaceC>(entry, document.get_class_registry());
        } else {
            // A device is named by its class, as inspect prints it.
            JsonPath name = entry["name"];
            // A bare name is wrapped as {"class_name": name} at the entry's own path, so the same
            // lookup and error messages apply.
            const nlohmann::json as_class = {{"class_name", name.value()}};
            id = find_class<DeviceInterfaceC>(JsonPath(as_class, entry.path()), document.get_class_registry());
        }
        // Devices are added to the context in the order they are described.
        document.get_device_context().add(
            create_object<DeviceInterfaceC>(entry, id, document.get_class_registry(), "a device component"));
    }
}

// layer_offset is the layer's segment offset, and it is used only when the effect gives no
// segments.
void build_effect(const JsonPath& j, EffectC& effect, const ParameterBuildContext& context, int32_t layer_offset)
{
    if (j.has("name")) effect.set_name(j["name"].as_text(kMaxNameLength));
    if (j.has("flags")) effect.set_effect_flags(j["flags"].as_uint32());
    if (j.has("segments")) {
        // Segments described for an effect that has no segment list are an error rather than being
        // ignored.
        if (!effect.get_time_segments()) j["segments"].fail("the effect has no time segments");
        build_segments(j["segments"], *effect.get_time_segments(), context.composition);
    } else if (effect.get_time_segments()) {
        whole_composition(*effect.get_time_segments(), context.composition, layer_offset);
    }
    // Groups are optional; without them, the effect keeps the defaults its class created.
    if (j.has("groups")) build_effect_groups(j["groups"], effect, context);
}

void build_layer(const JsonPath& j, LayerC& layer, const CompositionC& composition, const Document& document)
{
    // An absent segments member gives the layer one segment over the whole composition, unshifted.
    j.expect_object({"name", "aux_value", "segments", "effects"});
    if (j.has("name")) layer.set_name(j["name"].as_text(kMaxNameLength));
    if (j.has("aux_value")) layer.set_aux_value(j["aux_value"].as_int32());
    if (j.has("segments"))
        build_segments(j["segments"], *layer.get_time_segments(), composition);
    else
        whole_composition(*layer.get_time_segments(), composition, 0);
    if (!j.has("effects")) return;
    const JsonPath effects = j["effects"];
    effects.expect_array();
    // Every effect exists before any is described, so that links can name any of them. The layer
    // inserts at the front: adding from the last gives the described order.
    // The members every effect has, and those the plug-ins read.
    std::vector<std::string_view> fields{"class_id", "class_name", "name", "flags", "segments", "groups"};
    // The allowed members are the common ones plus every built-in authoring's fields, whichever
    // class the effect is.
    for (const EffectAuthoring* pieces : builtin_effect_authorings())
        fields.insert(fields.end(), pieces->get_fields().begin(), pieces->get_fields().end());
    std::vector<EffectC*> created(effects.size());
    // Runs from the last index to the first with i-- > 0, which also ends at once for an empty
    // array. Example: three effects are created as 2, 1, 0.
    for (size_t i = effects.size(); i-- > 0;) {
        const JsonPath e = effects[i];
        e.expect_object(fields);
        created[i] = create_object<EffectC>(e, find_class<EffectC>(e, document.get_class_registry()),
                                            document.get_class_registry(), "an effect");
        layer.add_effect(created[i]);
    }
    // The context holds the layer now that all of its effects exist, so links and file parameters
    // can be resolved.
    const ParameterBuildContext context{document.get_file_list(), &layer, composition};
    for (size_t i = 0; i < effects.size(); ++i) {
        // Each effect is described in array order, and then every built-in authoring reads its own
        // members from the same entry.
        build_effect(effects[i], *created[i], context, layer.get_time_segments()->get_offset());
        for (const EffectAuthoring* pieces : builtin_effect_authorings())
            pieces->build(effects[i], *created[i], composition);
    }
}

}  // namespace

void build_composition(const JsonPath& j, CompositionC& composition, const Document& document)
{
    j.expect_object({"name", "width", "height", "length", "beats_per_minute", "beat_divisions", "steps_per_division",
                     "aux_time_value", "aux_value", "background_colour", "markers", "layers"});
    if (j.has("name")) composition.set_name(j["name"].as_text(kMaxNameLength));
    // A missing width or height keeps the composition's current value.
    composition.set_size(j.has("width") ? j["width"].as_int32() : composition.get_width(),
                         j.has("height") ? j["height"].as_int32() : composition.get_height());
    // The tempo first: it turns the seconds and beats of every time below into ticks.
    composition.set_tempo(
        j.has("beats_per_minute") ? j["beats_per_minute"].as_int32() : composition.get_beats_per_minute(),
        j.has("beat_divisions") ? j["beat_divisions"].as_int32() : composition.get_beat_divisions(),
        j.has("steps_per_division") ? j["steps_per_division"].as_int32() : composition.get_steps_per_division());
    // Read after the tempo, so a length in seconds or beats converts with the described tempo.
    if (j.has("length")) composition.set_length(read_description_time(j["length"], composition));
    if (j.has("aux_time_value")) composition.set_aux_time_value(j["aux_time_value"].as_int32());
    if (j.has("aux_value")) composition.set_aux_value(j["aux_value"].as_int32());
    if (j.has("background_colour")) {
        const JsonPath c = j["background_colour"];
        c.expect_array();
        // Exactly four components are required.
        if (c.size() != 4) c.fail("expected [r, g, b, a]");
        composition.set_background_colour(c[0].as_float(), c[1].as_float(), c[2].as_float(), c[3].as_float());
    }
    if (j.has("markers")) {
        const JsonPath markers = j["markers"];
        markers.expect_array();
        for (size_t i = 0; i < markers.size(); ++i) {
            const JsonPath m = markers[i];
            m.expect_object({"key", "value", "name"});
            // A marker without a name gets an empty one, and one without a value gets 0.
            composition.add_marker(read_description_time(m["key"], composition),
                                   m.has("name") ? m["name"].as_text(kMaxNameLength) : "",
                                   m.has("value") ? m["value"].as_int32() : 0);
        }
    }
    if (j.has("layers")) {
        const JsonPath layers = j["layers"];
        layers.expect_array();
        for (size_t i = 0; i < layers.size(); ++i) {
            // Each layer is added to the composition before it is built, so build_layer works on a
            // layer that is already in place.
            auto* layer = new LayerC(&composition);
            composition.add_layer(layer);
            build_layer(layers[i], *layer, composition, document);
        }
    }
}

namespace {

// Effects a composition description (the top-level one or a nested one) asks for.
size_t described_effects(const nlohmann::json& composition)
{
    size_t count = 0;
    // Counts without validating: a malformed part counts as zero, and the build itself reports it
    // later.
    if (!composition.is_object() || !composition.contains("layers") || !composition["layers"].is_array()) return 0;
    for (const nlohmann::json& layer : composition["layers"])
        if (layer.is_object() && layer.contains("effects") && layer["effects"].is_array())
            count += layer["effects"].size();
    return count;
}

// A document with more effects than loading accepts would be written but could not be opened.
void expect_loadable_effect_count(const JsonPath& top, const nlohmann::json& description)
{
    // The top composition and the compositions of the file entries count together, because they
    // all load into one document.
    size_t effects = description.contains("composition") ? described_effects(description["composition"]) : 0;
    if (description.contains("files") && description["files"].is_array())
        for (const nlohmann::json& file : description["files"])
            if (file.is_object() && file.contains("composition")) effects += described_effects(file["composition"]);
    // The check runs before anything is built, so an over-large description fails before the
    // document changes.
    if (effects > size_t(LayerC::kMaxEffectsPerDocument))
        top.fail(std::to_string(effects) + " effects in all; a document loads at most " +
                 std::to_string(LayerC::kMaxEffectsPerDocument));
}

}  // namespace

void build_document(const nlohmann::json& description, Document& document, AssetHandlers handlers,
                    const std::filesystem::path& base)
{
    const JsonPath top(description, "");
    // Only these five members are accepted at the top.
    top.expect_object({"text", "soundtrack", "files", "devices", "composition"});
    expect_loadable_effect_count(top, description);
    if (top.has("text")) document.set_text(top["text"].as_text(kMaxTextLength));
    // Files are built before the composition, so the file list is complete when the effect
    // parameters are built with it.
    if (top.has("files")) build_files(JsonPath(description.at("files"), "files"), document, handlers, base);
    // An explicit devices array, even an empty one, replaces the default device driver.
    if (top.has("devices")) {
        build_devices(JsonPath(description.at("devices"), "devices"), document);
    } else if (const ClassRegistryC& registry = document.get_class_registry();
               registry.find(class_ids::kGlDeviceDriver)) {
        // Every drawing class needs the GL device; an explicit "devices": [] stays empty.
        if (auto* driver = registry.create_as<DeviceInterfaceC>(class_ids::kGlDeviceDriver))
            document.get_device_context().add(driver);
    }
    // Built last, after the files and devices it may depend on.
    if (top.has("composition"))
        build_composition(JsonPath(description.at("composition"), "composition"), document.get_composition(), document);
}

}  // namespace lumivera
