/*
 * Turns a loaded document into JSON, one function per stored object, each building its node from
 * the object's getters and nesting the nodes of its children. document_json walks the file list,
 * the device context and the top composition; composition_json walks markers and layers,
 * layer_json its effects and effect_json its parameter groups. One ParameterJsonOptions, holding
 * the document's file list and the evaluation times, is handed down to every parameter group and
 * to the asset handlers, so a nested composition in a file entry is written with the same options
 * as the top one. Null layers, effects, groups, files and devices are skipped, and null names
 * become empty texts.
 */
#include "authoring/document_json.h"

#include "core/device_context.h"
#include "core/device_interface.h"
#include "params/parameter_group.h"
#include "timeline/composition.h"
#include "timeline/document.h"
#include "timeline/effect.h"
#include "timeline/file_handle.h"
#include "timeline/file_list.h"
#include "timeline/importable.h"
#include "timeline/layer.h"
#include "timeline/time_key.h"
#include "timeline/time_segment_list.h"

namespace lumivera {

namespace {

// What an asset handler sees while it adds an entry's fields to the JSON: nested compositions in
// this same form. The outline's lines are the inspect command's (cli/assets.h), never asked for
// here.
AssetDescribeContext describe_context(const ParameterJsonOptions& options)
{
    // The lambda holds a reference to `options`, so the context is only usable while the caller's
    // options live; file_entry_json uses it only within the describe call. The third function
    // returns no lines.
    return {options, [&options](const CompositionC& composition) { return composition_json(composition, options); },
            [](const CompositionC&) { return std::vector<std::string>(); }};
}

}  // namespace

nlohmann::json class_id_json(ClassId id)
{
    // A class id becomes a two-element array, first word then second.
    return nlohmann::json::array({id.first(), id.second()});
}

nlohmann::json segments_json(const TimeSegmentListC* segments)
{
    nlohmann::json keys = nlohmann::json::array();
    // A missing list is written as an empty one at offset 0, so every layer and effect node has
    // the same shape.
    if (!segments) return {{"offset", 0}, {"keys", keys}};
    for (int i = 0; i < segments->get_key_count(); ++i) {
        const TimeKeyC* key = segments->get_key(i);
        keys.push_back({{"time", key->get_time()}, {"flags", key->get_key_flags()}});
    }
    return {{"offset", segments->get_offset()}, {"keys", keys}};
}

nlohmann::json file_entry_json(const FileHandleC& handle, int index, const ParameterJsonOptions& options,
                               AssetHandlers handlers)
{
    // `index` is whatever the caller passes; document_json passes the file list position, counting
    // null handles too, so the indices in "files" can skip numbers.
    nlohmann::json entry = {{"index", index}, {"folder", handle.is_folder()}};
    const ImportableC* importable = handle.get_importable();
    // With an importable, the name and class come from it and its asset handler may add fields;
    // without one, the name comes from the handle and both class fields are JSON null.
    if (importable) {
        const char* name = importable->get_file_name();
        entry["name"] = text_json(name ? name : "");
        entry["class_id"] = class_id_json(importable->get_class_id());
        const char* class_name = importable->get_class_name();
        entry["class_name"] = text_json(class_name ? class_name : "");
        // Only classes with a handler get extra fields; the handler writes into `entry` itself and
        // may nest a whole composition through describe_context.
        if (const AssetHandler* handler = find_asset_handler(handlers, importable))
            handler->describe(*importable, entry, describe_context(options));
    } else {
        entry["name"] = text_json(handle.get_name());
        entry["class_id"] = nullptr;
        entry["class_name"] = nullptr;
    }
    entry["parent_index"] = handle.get_parent_index();
    return entry;
}

nlohmann::json device_json(const DeviceInterfaceC& device)
{
    const char* name = device.get_name();
    return {{"class_id", class_id_json(device.get_class_id())}, {"name", text_json(name ? name : "")}};
}

nlohmann::json marker_json(const CompositionMarker& marker)
{
    return {{"key", marker.key}, {"value", marker.value}, {"name", text_json(marker.name)}};
}

nlohmann::json effect_json(const EffectC& effect, const ParameterJsonOptions& options)
{
    const char* class_name = effect.get_class_name();
    nlohmann::json groups = nlohmann::json::array();
    for (int i = 0; i < effect.get_parameter_group_count(); ++i)
        if (const ParameterGroupC* group = effect.get_parameter_group(i)) groups.push_back(group_json(*group, options));
    return {{"class_id", class_id_json(effect.get_class_id())},
            {"class_name", text_json(class_name ? class_name : "")},
            {"name", text_json(effect.get_name())},
            {"flags", effect.get_effect_flags()},
            {"segments", segments_json(effect.get_time_segments())},
            {"groups", std::move(groups)}};
}

nlohmann::json layer_json(const LayerC& layer, const ParameterJsonOptions& options)
{
    nlohmann::json effects = nlohmann::json::array();
    for (int i = 0; i < layer.get_effect_count(); ++i)
        if (const EffectC* effect = layer.get_effect(i)) effects.push_back(effect_json(*effect, options));
    return {{"name", text_json(layer.get_name())},
            {"aux_value", layer.get_aux_value()},
            {"segments", segments_json(layer.get_time_segments())},
            {"effects", effects}};
}

nlohmann::json composition_json(const CompositionC& composition, const ParameterJsonOptions& options)
{
    nlohmann::json markers = nlohmann::json::array();
    for (int i = 0; i < composition.get_marker_count(); ++i) markers.push_back(marker_json(*composition.get_marker(i)));
    nlohmann::json layers = nlohmann::json::array();
    for (int i = 0; i < composition.get_layer_count(); ++i)
        if (const LayerC* layer = composition.get_layer(i)) layers.push_back(layer_json(*layer, options));
    // The background colour is read as four floats, r, g, b and a, each written through
    // float_json.
    const float* colour = composition.get_background_colour();
    return {{"name", text_json(composition.get_name())},
            {"width", composition.get_width()},
            {"height", composition.get_height()},
            {"length", composition.get_length()},
            {"beats_per_minute", composition.get_beats_per_minute()},
            {"beat_divisions", composition.get_beat_divisions()},
            {"steps_per_division", composition.get_steps_per_division()},
            {"aux_time_value", composition.get_aux_time_value()},
            {"aux_value", composition.get_aux_value()},
            {"background_colour", nlohmann::json::array({float_json(colour[0]), float_json(colour[1]),
                                                         float_json(colour[2]), float_json(colour[3])})},
            {"markers", markers},
            {"layers", layers}};
}

nlohmann::json document_json(const Document& document, const std::vector<int32_t>& at, AssetHandlers handlers)
{
    // The same options go to the file entries and to the composition, so file parameters can name
    // entries of this list and every parameter is also evaluated at the times in `at`.
    ParameterJsonOptions options;
    options.files = &document.get_file_list();
    options.at = at;
    nlohmann::json files = nlohmann::json::array();
    const FileListC& file_list = document.get_file_list();
    for (int i = 0; i < file_list.get_file_count(); ++i)
        if (const FileHandleC* handle = file_list.get_file(i))
            files.push_back(file_entry_json(*handle, i, options, handlers));
    nlohmann::json devices = nlohmann::json::array();
    const DeviceContextC& context = document.get_device_context();
    for (int i = 0; i < context.get_count(); ++i)
        if (const DeviceInterfaceC* device = context.get(i)) devices.push_back(device_json(*device));
    return {{"text", text_json(document.get_text())},
            {"files", files},
            {"devices", devices},
            {"composition", composition_json(document.get_composition(), options)}};
}

}  // namespace lumivera
