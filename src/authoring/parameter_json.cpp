/*
 * Turns parameters, controllers and groups into JSON in the schema the builder reads back, and
 * turns a parameter into a one-line outline. parameter_json dispatches on the concrete parameter
 * class and writes the value and range fields for that type, plus the controller's keys. When
 * options.at holds times, it also evaluates the parameter at each of them and adds an "at" array,
 * which the builder accepts and ignores. parameter_type_name and parameter_type_from_name map type
 * numbers 1 to 8 to names through one table, which both the output and the builder's type check
 * use.
 */
#include "authoring/parameter_json.h"

#include "authoring/document_json.h"
#include "params/color_parameter.h"
#include "params/controller.h"
#include "params/file_key.h"
#include "params/file_parameter.h"
#include "params/float_key.h"
#include "params/float_parameter.h"
#include "params/int_parameter.h"
#include "params/link_parameter.h"
#include "params/parameter_group.h"
#include "params/text_parameter.h"
#include "params/vector_parameter.h"
#include "timeline/effect.h"
#include "timeline/file_handle.h"
#include "timeline/file_list.h"
#include "timeline/layer.h"

#include <array>
#include <cstdio>

namespace lumivera {

namespace {

using nlohmann::json;

// Index 0 is empty so that type numbers index the table directly.
constexpr std::array<std::string_view, 9> kTypeNames = {"",      "int",  "float", "vector2", "vector3",
                                                        "color", "text", "file",  "link"};

json vector_json(const Vector2C& v)
{
    return json::array({float_json(v.x), float_json(v.y)});
}

json vector_json(const Vector3C& v)
{
    return json::array({float_json(v.x), float_json(v.y), float_json(v.z)});
}

json color_json(const ColorC& c)
{
    return json::array({float_json(c.r), float_json(c.g), float_json(c.b), float_json(c.a)});
}

json floats_json(const float* values, int count)
{
    json out = json::array();
    for (int i = 0; i < count; ++i) out.push_back(float_json(values[i]));
    return out;
}

// A link's target as stored: its position in its layer (the saved form), or the stored index of
// an entry whose target was never resolved.
json link_json(const LinkParameterC& link, int index)
{
    const EffectC* target = link.get_link(index);
    // An unresolved link yields its stored index instead of a position.
    if (!target) return link.get_link_index(index);
    const LayerC* layer = target->get_layer();
    if (layer)
        for (int i = 0; i < layer->get_effect_count(); ++i)
            if (layer->get_effect(i) == target) return i;
    // -1 when the target has no layer or is not among that layer's effects.
    return -1;
}

json links_json(const LinkParameterC& link)
{
    json links = json::array();
    for (int i = 0; i < link.get_link_count(); ++i) links.push_back(link_json(link, i));
    return links;
}

// For each time in options.at, a default-made Value is filled by get_value and converted by
// to_json; a plain function pointer is taken, so each type needs one function of exactly that
// signature.
template <typename Parameter, typename Value>
json at_values(const Parameter& parameter, const ParameterJsonOptions& options, json (*to_json)(const Value&))
{
    json at = json::array();
    for (int32_t time : options.at) {
        Value value{};
        parameter.get_value(time, value);
        at.push_back({{"time", time}, {"value", to_json(value)}});
    }
    return at;
}

// These wrappers give at_values a function of the exact const Value& signature for each type.
json int_json(const int32_t& v)
{
    return v;
}

json float_value_json(const float& v)
{
    return float_json(v);
}

json vector2_json(const Vector2C& v)
{
    return vector_json(v);
}

json vector3_json(const Vector3C& v)
{
    return vector_json(v);
}

json colour_json(const ColorC& c)
{
    return color_json(c);
}

}  // namespace

std::string_view parameter_type_name(int type)
{
    // 0, or any number past 8, gives "unknown".
    return type > 0 && type < int(kTypeNames.size()) ? kTypeNames[size_t(type)] : std::string_view("unknown");
}

int parameter_type_from_name(std::string_view name)
{
    for (size_t i = 1; i < kTypeNames.size(); ++i)
        if (kTypeNames[i] == name) return int(i);
    // 0 means no type; the search starts at 1, so an empty name also gives 0.
    return 0;
}

json controller_json(const ControllerC& controller, const ParameterJsonOptions& options)
{
    json keys = json::array();
    for (int i = 0; i < controller.get_key_count(); ++i) {
        const TimeKeyC* key = controller.get_key(i);
        // Interpolation and easing are written as the raw "flags" and ease fields, which the
        // builder also accepts.
        json entry = {{"time", key->get_time()}, {"flags", key->get_key_flags()}};
        if (const auto* value_key = dynamic_cast<const FloatKeyC*>(key)) {
            entry["values"] = floats_json(value_key->values(), value_key->get_channel_count());
            entry["ease_in"] = float_json(value_key->get_ease_in());
            entry["ease_out"] = float_json(value_key->get_ease_out());
            entry["tension"] = float_json(value_key->get_tension());
            entry["continuity"] = float_json(value_key->get_continuity());
            entry["bias"] = float_json(value_key->get_bias());
        } else if (const auto* file_key = dynamic_cast<const FileKeyC*>(key)) {
            entry["file"] = file_index_json(file_key->get_file(), options);
            // The offset is written in ticks as stored; the builder reads it back through
            // read_description_time.
            entry["time_offset"] = file_key->get_time_offset();
            entry["time_scale"] = float_json(file_key->get_time_scale());
        }
        keys.push_back(std::move(entry));
    }
    // "channels" is written for reference; the builder only checks it against the type.
    return {{"type", controller.get_type()},
            {"channels", controller.get_channel_count()},
            {"start_mode", controller.get_start_mode()},
            {"end_mode", controller.get_end_mode()},
            {"keys", std::move(keys)}};
}

json parameter_json(const ParameterC& parameter, const ParameterJsonOptions& options)
{
    json out = {{"name", text_json(parameter.get_name())},
                {"id", parameter.get_id()},
                {"type", parameter_type_name(parameter.get_type())},
                {"flags", parameter.get_param_flags()},
                {"editor_value", parameter.get_editor_value()}};
    json at;
    if (const auto* p = dynamic_cast<const IntParameterC*>(&parameter)) {
        out["value"] = p->get_constant();
        out["min"] = p->get_min();
        out["max"] = p->get_max();
        out["increment"] = int32_t(p->get_increment());
        json labels = json::array();
        for (int i = 0; i < p->get_label_count(); ++i)
            labels.push_back({{"key", p->get_label_key(i)}, {"text", text_json(p->get_label_text(i))}});
        out["labels"] = std::move(labels);
        at = at_values<IntParameterC, int32_t>(*p, options, int_json);
    } else if (const auto* p = dynamic_cast<const FloatParameterC*>(&parameter)) {
        out["value"] = float_json(p->get_constant());
        out["min"] = float_json(p->get_min());
        out["max"] = float_json(p->get_max());
        out["increment"] = float_json(p->get_increment());
        at = at_values<FloatParameterC, float>(*p, options, float_value_json);
    } else if (const auto* p = dynamic_cast<const Vector2ParameterC*>(&parameter)) {
        out["value"] = vector_json(p->get_constant());
        out["min"] = vector_json(p->get_min());
        out["max"] = vector_json(p->get_max());
        out["increment"] = float_json(p->get_increment());
        at = at_values<Vector2ParameterC, Vector2C>(*p, options, vector2_json);
    } else if (const auto* p = dynamic_cast<const Vector3ParameterC*>(&parameter)) {
        out["value"] = vector_json(p->get_constant());
        out["min"] = vector_json(p->get_min());
        out["max"] = vector_json(p->get_max());
        out["increment"] = float_json(p->get_increment());
        at = at_values<Vector3ParameterC, Vector3C>(*p, options, vector3_json);
    } else if (const auto* p = dynamic_cast<const ColorParameterC*>(&parameter)) {
        out["value"] = color_json(p->get_constant());
        at = at_values<ColorParameterC, ColorC>(*p, options, colour_json);
    } else if (const auto* p = dynamic_cast<const TextParameterC*>(&parameter)) {
        out["text"] = text_json(p->get_text(0));
        at = json::array();
        // Text is read at each time with get_text rather than get_value.
        for (int32_t time : options.at) at.push_back({{"time", time}, {"value", text_json(p->get_text(time))}});
    } else if (const auto* p = dynamic_cast<const FileParameterC*>(&parameter)) {
        out["file"] = file_index_json(p->get_constant_file(), options);
        out["super_class_filter"] = class_id_json(p->get_super_class_filter());
        out["class_filter"] = class_id_json(p->get_class_filter());
        out["time_offset"] = p->get_constant_time_offset();
        out["time_scale"] = float_json(p->get_constant_time_scale());
        at = json::array();
        for (int32_t time : options.at) {
            FileHandleC* file = nullptr;
            int32_t local_time = 0;
            // For each time, the file that is in effect and the time within that file.
            p->get_file(time, file, local_time);
            at.push_back({{"time", time}, {"file", file_index_json(file, options)}, {"local_time", local_time}});
        }
    } else if (const auto* p = dynamic_cast<const LinkParameterC*>(&parameter)) {
        out["links"] = links_json(*p);
        at = json::array();
        // Links do not vary with time, so each entry repeats the same list.
        for (int32_t time : options.at) at.push_back({{"time", time}, {"value", links_json(*p)}});
    }
    if (const ControllerC* controller = parameter.get_controller())
        out["controller"] = controller_json(*controller, options);
    // "at" is built for every type, but written only when times were requested.
    if (!options.at.empty()) out["at"] = std::move(at);
    return out;
}

json group_json(const ParameterGroupBaseC& group, const ParameterJsonOptions& options)
{
    json parameters = json::array();
    for (int i = 0; i < group.get_parameter_count(); ++i)
        if (const ParameterC* parameter = group.get_parameter(i))
            parameters.push_back(parameter_json(*parameter, options));
    return {{"name", text_json(group.get_name())},
            {"id", group.get_id()},
            {"flags", group.get_group_flags()},
            {"parameters", std::move(parameters)}};
}

std::string parameter_outline(const ParameterC& parameter, const ParameterJsonOptions& options)
{
    const json j = parameter_json(parameter, options);
    // Room for "0x" and the eight hex digits of a 32-bit word, plus the terminator.
    char flags[16];
    std::snprintf(flags, sizeof flags, "0x%x", parameter.get_param_flags());
    std::string line = std::string(parameter.get_name()) + " (" +
                       std::string(parameter_type_name(parameter.get_type())) + ", id " +
                       std::to_string(parameter.get_id()) + ", flags " + flags + "): ";
    // The first field present sets the shown value: "value" for the numeric and colour types,
    // "text", "file", or "links".
    if (j.contains("value"))
        line += j["value"].dump();
    else if (j.contains("text"))
        line += j["text"].dump();
    else if (j.contains("file"))
        line += "file " + j["file"].dump();
    else if (j.contains("links"))
        line += "links " + j["links"].dump();
    // A range is shown only when min and max differ.
    if (j.contains("min") && j["min"] != j["max"]) line += " in [" + j["min"].dump() + ", " + j["max"].dump() + "]";
    if (const ControllerC* controller = parameter.get_controller(); controller && controller->get_key_count() > 0)
        line += ", " + std::to_string(controller->get_key_count()) + " keys";
    if (j.contains("at"))
        for (const json& a : j["at"]) {
            line += "; at " + a["time"].dump() + ": ";
            // File entries in "at" carry "file" and "local_time" instead of "value".
            line += a.contains("value") ? a["value"].dump()
                                        : "file " + a["file"].dump() + " local " + a["local_time"].dump();
        }
    return line;
}

}  // namespace lumivera
