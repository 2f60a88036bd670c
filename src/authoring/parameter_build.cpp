/*
 * Applies a JSON description of parameter groups to an effect whose groups and parameters already
 * exist. build_effect_groups finds each group and parameter by name or id and hands each parameter
 * to build_parameter. build_parameter checks the fields against the parameter's own type, applies
 * typed values through build_typed, replaces controller keys through build_controller, and applies
 * the raw flags last. Files are resolved through the context's file list, links through its layer,
 * and times through its composition. Errors are raised with JsonPath::fail at the offending value.
 */
#include "authoring/parameter_build.h"

#include "authoring/name_choices.h"
#include "authoring/parameter_json.h"
#include "authoring/time_argument.h"
#include "describe/entry_reference.h"
#include "describe/json_path.h"
#include "docfile/chunk_writer.h"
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
#include "timeline/importable.h"
#include "timeline/layer.h"
#include "timeline/time_key.h"

#include <functional>
#include <string>
#include <vector>

namespace lumivera {

namespace {

// The fields a parameter of `type` may have. "at" is what inspect adds; the builder ignores it.
void expect_fields(const JsonPath& j, int type)
{
    // Fields every type shares; the switch adds each type's own, and this list is the whole set
    // handed to expect_object, so a field that belongs to another type is not silently taken.
    std::vector<std::string_view> allowed = {"name",     "id",           "type",       "flags",
                                             "animated", "editor_value", "controller", "at"};
    switch (type) {
    case ParameterC::kInt: allowed.insert(allowed.end(), {"value", "min", "max", "increment", "labels"}); break;
    case ParameterC::kFloat:
    case ParameterC::kVector2:
    case ParameterC::kVector3: allowed.insert(allowed.end(), {"value", "min", "max", "increment"}); break;
    case ParameterC::kColor: allowed.push_back("value"); break;
    case ParameterC::kText: allowed.push_back("text"); break;
    case ParameterC::kFile:
        allowed.insert(allowed.end(), {"file", "super_class_filter", "class_filter", "time_offset", "time_scale"});
        break;
    // Link parameters, and any type number not named above, may only have "links".
    default: allowed.push_back("links"); break;
    }
    j.expect_object(allowed);
}

// `count` floats from an array of exactly that many numbers.
void read_floats(const JsonPath& j, float* out, size_t count)
{
    j.expect_array();
    // The count must match exactly: two numbers for a vector3, or four for a vector2, fail rather
    // than being padded or cut.
    if (j.size() != count) j.fail("expected " + std::to_string(count) + " numbers");
    for (size_t i = 0; i < count; ++i) out[i] = j[i].as_float();
}

Vector2C read_vector2(const JsonPath& j)
{
    float v[2];
    read_floats(j, v, 2);
    return {v[0], v[1]};
}

Vector3C read_vector3(const JsonPath& j)
{
    float v[3];
    read_floats(j, v, 3);
    return {v[0], v[1], v[2]};
}

// A file entry by position, or by name: a name shared by several entries picks the one the
// parameter's filters take (so a picture and a scene may share a name). `parameter` is null for
// file keys of a controller that no file parameter holds.
FileHandleC* read_file(const JsonPath& j, const ParameterBuildContext& context, const FileParameterC* parameter)
{
    // A JSON null clears the reference: the caller stores nullptr.
    if (j.is_null()) return nullptr;
    if (!j.value().is_string()) {
        // Numeric form: a position in the document's file list, from 0 to INT32_MAX; a position
        // with no entry fails.
        const int32_t index = static_cast<int32_t>(j.as_integer(0, INT32_MAX));
        FileHandleC* file = context.files.get_file(index);
        if (!file) j.fail("no file entry " + std::to_string(index));
        return file;
    }
    const std::string name = j.as_text(kMaxTextLength);
    // Counts the entries whose importable's file name equals the given text exactly; entries
    // without an importable or a file name are skipped.
    int named = 0;
    for (int i = 0; i < context.files.get_file_count(); ++i) {
        const FileHandleC* file = context.files.get_file(i);
        const char* file_name = file && file->get_importable() ? file->get_importable()->get_file_name() : nullptr;
        named += file_name && name == file_name;
    }
    // With at most one namesake, or no parameter to ask, the filter accepts anything, so a sole
    // match is found even if the parameter's filters would refuse it; only two or more namesakes
    // let parameter->takes choose, e.g. a picture and a scene both called "logo" under a picture
    // filter.
    return read_entry_reference(
        j, context.files,
        [named, parameter](const ImportableC& importable) {
            return named <= 1 || !parameter || parameter->takes(importable);
        },
        "file");
}

// "interpolation" names what the key's flag bits 0x02, 0x04 and 0x08 say.
int32_t interpolation_flags(const JsonPath& j, int32_t flags)
{
    const std::string name = j.as_text(16);
    int32_t bit = 0;
    if (name == "hold")
        bit = key_flags::kHold;
    else if (name == "linear")
        bit = key_flags::kLinear;
    else if (name == "tcb")
        bit = key_flags::kSmooth;
    else
        j.fail("expected \"hold\", \"linear\" or \"tcb\"");
    // Clears all three interpolation bits, then sets the chosen one; every other flag bit keeps
    // its current value.
    return (flags & ~(key_flags::kHold | key_flags::kLinear | key_flags::kSmooth)) | bit;
}

// "easing" names the ease fields: "in" slows the arrival at the key, "out" the leaving of it.
void build_easing(const JsonPath& j, FloatKeyC& key)
{
    const std::string name = j.as_text(16);
    if (name != "none" && name != "in" && name != "out" && name != "in-out")
        j.fail("expected \"none\", \"in\", \"out\" or \"in-out\"");
    // "in-out" sets both ease fields to 1 and "none" sets both to 0; "in" sets only ease-in and
    // "out" only ease-out.
    key.set_ease_in(name == "in" || name == "in-out" ? 1.0f : 0.0f);
    key.set_ease_out(name == "out" || name == "in-out" ? 1.0f : 0.0f);
}

void build_value_key(const JsonPath& j, FloatKeyC& key)
{
    j.expect_object(
        {"time", "flags", "interpolation", "easing", "values", "ease_in", "ease_out", "tension", "continuity", "bias"});
    if (j.has("values")) {
        // Zero-filled to the largest channel count; read_floats demands exactly the key's own
        // count, e.g. 3 numbers for a 3-channel key, and the rest of the buffer stays zero.
        float values[ControllerC::kMaxChannels] = {};
        read_floats(j["values"], values, size_t(key.get_channel_count()));
        key.set_values(values);
    }
    // "easing" is applied before the explicit "ease_in" and "ease_out", so those fields win when
    // both forms are given.
    if (j.has("easing")) build_easing(j["easing"], key);
    if (j.has("ease_in")) key.set_ease_in(j["ease_in"].as_float());
    if (j.has("ease_out")) key.set_ease_out(j["ease_out"].as_float());
    if (j.has("tension")) key.set_tension(j["tension"].as_float());
    if (j.has("continuity")) key.set_continuity(j["continuity"].as_float());
    if (j.has("bias")) key.set_bias(j["bias"].as_float());
}

void build_file_key(const JsonPath& j, FileKeyC& key, const ParameterBuildContext& context,
                    const FileParameterC* parameter)
{
    // "time" and "flags" are allowed here but are read by build_controller, not by this function.
    j.expect_object({"time", "flags", "file", "time_offset", "time_scale"});
    if (j.has("file")) key.set_file(read_file(j["file"], context, parameter));
    // Goes through read_description_time with the composition, so the offset takes the same time
    // forms as key times.
    if (j.has("time_offset")) key.set_time_offset(read_description_time(j["time_offset"], context.composition));
    if (j.has("time_scale")) key.set_time_scale(j["time_scale"].as_float());
}

void build_controller(const JsonPath& j, ControllerC& controller, const ParameterBuildContext& context,
                      const ParameterC& parameter)
{
    j.expect_object({"type", "channels", "start_mode", "end_mode", "keys"});
    // The stored form keeps these four as bytes.
    if (j.has("type")) controller.set_type(int32_t(j["type"].as_integer(0, 255)));
    if (j.has("channels")) {
        const int64_t channels = j["channels"].as_integer(0, ControllerC::kMaxChannels);
        // "channels" cannot change the count; it only confirms the count the controller type gives
        // and fails when it differs.
        if (channels != controller.get_channel_count())
            j["channels"].fail("controller type " + std::to_string(controller.get_type()) + " has " +
                               std::to_string(controller.get_channel_count()) + " channels");
    }
    if (j.has("start_mode")) controller.set_start_mode(int32_t(j["start_mode"].as_integer(0, 255)));
    if (j.has("end_mode")) controller.set_end_mode(int32_t(j["end_mode"].as_integer(0, 255)));
    // Without "keys" the existing keys stay; with it, even an empty array, they are all deleted
    // first.
    if (!j.has("keys")) return;

    const JsonPath keys = j["keys"];
    keys.expect_array();
    while (controller.get_key_count() > 0) controller.delete_key(0);
    // A key that gives its values owes nothing to the keys before it: it is appended, and the
    // list is sorted once at the end. Any other key starts from the curve of the keys before it,
    // which is settled first.
    bool settled = true;
    for (size_t i = 0; i < keys.size(); ++i) {
        const JsonPath k = keys[i];
        if (!k.value().is_object()) k.fail("expected an object");
        const int32_t time = read_description_time(k["time"], context.composition);
        // File keys are never self-contained, and neither is a value key without "values".
        const bool self_contained = controller.get_type() != ControllerC::kFile && k.has("values");
        // Before a key that depends on earlier ones, any keys appended since the last settle are
        // sorted and given tangents, so add_key sees the right curve.
        if (!self_contained && !settled) {
            controller.sort_keys();
            controller.update_tangents();
        }
        // Keys [values at 10, values at 0, no values at 5]: the first two are appended unsorted,
        // then sorted before the third is added; the end of the loop sorts once more.
        settled = !self_contained;
        TimeKeyC* key = self_contained ? controller.append_new_key(time) : controller.add_key(time);
        // The controller decides the key's class; a key that is neither a float key nor a file key
        // takes only time and flags.
        if (auto* value_key = dynamic_cast<FloatKeyC*>(key))
            build_value_key(k, *value_key);
        else if (auto* file_key = dynamic_cast<FileKeyC*>(key))
            build_file_key(k, *file_key, context, dynamic_cast<const FileParameterC*>(&parameter));
        // Checked after the key is built; "interpolation" edits the key's current flags, so giving
        // both would leave the outcome to their order.
        if (k.has("flags") && k.has("interpolation"))
            k["interpolation"].fail("give \"flags\" or \"interpolation\", not both");
        if (k.has("flags")) key->set_key_flags(int32_t(k["flags"].as_integer(0, 255)));
        if (k.has("interpolation")) key->set_key_flags(interpolation_flags(k["interpolation"], key->get_key_flags()));
    }
    // Covers the keys appended after the last settle, or all of them when every key gave its
    // values.
    controller.sort_keys();
    controller.update_tangents();
}

void build_labels(const JsonPath& j, IntParameterC& parameter)
{
    j.expect_array();
    // The labels given replace every existing label.
    parameter.clear_labels();
    for (size_t i = 0; i < j.size(); ++i) {
        const JsonPath label = j[i];
        label.expect_object({"key", "text"});
        // A label's key may be any int32; text is capped at kMaxNameLength.
        parameter.set_label(label["key"].as_int32(), label["text"].as_text(kMaxNameLength));
    }
}

void build_links(const JsonPath& j, LinkParameterC& parameter, const ParameterBuildContext& context)
{
    j.expect_array();
    // The links given replace every existing link, so link i below is the one just added.
    parameter.clear_links();
    for (size_t i = 0; i < j.size(); ++i) {
        const JsonPath entry = j[i];
        const int32_t index = entry.as_int32();
        // Without a layer in the context, every index fails.
        EffectC* target = context.layer ? context.layer->get_effect(index) : nullptr;
        if (!target) entry.fail("no effect " + std::to_string(index) + " in this layer");
        parameter.add_link(target);
        // add_link may decline a target; reading back position i is how the refusal is detected.
        if (parameter.get_link(int(i)) != target) entry.fail("the parameter's filters refuse this effect");
    }
}

// The range of an int or float parameter: fields left out keep their current bound.
template <typename P, typename T, typename Read>
void build_range(const JsonPath& j, P& parameter, Read read)
{
    // A bound left out keeps its current value, e.g. {"max": 10} on a range of [0, 1] calls
    // set_range(0, 10).
    if (!j.has("min") && !j.has("max")) return;
    const T min = j.has("min") ? read(j["min"]) : parameter.get_min();
    const T max = j.has("max") ? read(j["max"]) : parameter.get_max();
    parameter.set_range(min, max);
}

void build_typed(const JsonPath& j, ParameterC& parameter, const ParameterBuildContext& context)
{
    auto read_int = [](const JsonPath& v) { return v.as_int32(); };
    auto read_float = [](const JsonPath& v) { return v.as_float(); };
    if (auto* p = dynamic_cast<IntParameterC*>(&parameter)) {
        build_range<IntParameterC, int32_t>(j, *p, read_int);
        if (j.has("value")) p->set_constant(j["value"].as_int32());
        // Int parameters take an integer increment, stored as a float; parameter_json writes it
        // back truncated to int32.
        if (j.has("increment")) p->set_increment(float(j["increment"].as_int32()));
        if (j.has("labels")) build_labels(j["labels"], *p);
    } else if (auto* p = dynamic_cast<FloatParameterC*>(&parameter)) {
        build_range<FloatParameterC, float>(j, *p, read_float);
        if (j.has("value")) p->set_constant(j["value"].as_float());
        if (j.has("increment")) p->set_increment(j["increment"].as_float());
    } else if (auto* p = dynamic_cast<Vector2ParameterC*>(&parameter)) {
        build_range<Vector2ParameterC, Vector2C>(j, *p, read_vector2);
        if (j.has("value")) p->set_constant(read_vector2(j["value"]));
        if (j.has("increment")) p->set_increment(j["increment"].as_float());
    } else if (auto* p = dynamic_cast<Vector3ParameterC*>(&parameter)) {
        build_range<Vector3ParameterC, Vector3C>(j, *p, read_vector3);
        if (j.has("value")) p->set_constant(read_vector3(j["value"]));
        if (j.has("increment")) p->set_increment(j["increment"].as_float());
    } else if (auto* p = dynamic_cast<ColorParameterC*>(&parameter)) {
        if (j.has("value")) {
            float c[4];
            read_floats(j["value"], c, 4);
            // The four numbers are red, green, blue and alpha in that order; alpha is set apart
            // from the three-value constructor.
            ColorC colour(c[0], c[1], c[2]);
            colour.a = c[3];
            p->set_constant(colour);
        }
    } else if (auto* p = dynamic_cast<TextParameterC*>(&parameter)) {
        if (j.has("text")) p->set_text(0, j["text"].as_text(kMaxTextLength));
    } else if (auto* p = dynamic_cast<FileParameterC*>(&parameter)) {
        // The filters first: a name shared by several entries is told apart by them.
        if (j.has("super_class_filter")) p->set_super_class_filter(j["super_class_filter"].as_class_id());
        if (j.has("class_filter")) p->set_class_filter(j["class_filter"].as_class_id());
        // Read after the filters, so read_file can pass the updated filters to takes when names
        // are shared.
        if (j.has("file")) p->set_constant_file(read_file(j["file"], context, p));
        if (j.has("time_offset"))
            p->set_constant_time_offset(read_description_time(j["time_offset"], context.composition));
        if (j.has("time_scale")) p->set_constant_time_scale(j["time_scale"].as_float());
    } else if (auto* p = dynamic_cast<LinkParameterC*>(&parameter)) {
        if (j.has("links")) build_links(j["links"], *p, context);
    }
}

void build_parameter(const JsonPath& j, ParameterC& parameter, const ParameterBuildContext& context)
{
    // The type always comes from the parameter; the description's "type" is only checked against
    // it.
    const int type = parameter.get_type();
    expect_fields(j, type);
    if (j.has("type")) {
        const JsonPath t = j["type"];
        // A name, or a number from 1 to 8; an unknown name gives 0, which matches no parameter's
        // type and so fails.
        const int given = t.value().is_string() ? parameter_type_from_name(t.as_text(16)) : int(t.as_integer(1, 8));
        if (given != type)
            t.fail("the parameter \"" + std::string(parameter.get_name()) + "\" is of type " +
                   std::string(parameter_type_name(type)));
    }
    // Typed values and ranges come before the controller and well before "flags", whose word
    // overrides the bits they change.
    build_typed(j, parameter, context);
    if (j.has("controller")) {
        ControllerC* controller = parameter.get_controller();
        // Some parameters have no controller; a "controller" field for one of them is an error,
        // not ignored.
        if (!controller)
            j["controller"].fail("a " + std::string(parameter_type_name(type)) + " parameter has no controller");
        build_controller(j["controller"], *controller, context, parameter);
        // Keys are there to animate: without the bit the constant would stay in use.
        if (controller->get_key_count() > 0 && !j.has("flags")) parameter.add_param_flags(ParamFlags::kAnimated);
    }
    if (j.has("editor_value"))
        parameter.set_editor_value(static_cast<int32_t>(j["editor_value"].as_integer(1, INT32_MAX)));
    // Last: setting a range changes the clamped bit, the stored word has the final say.
    if (j.has("flags")) parameter.set_param_flags(j["flags"].as_uint32());
    // Applied after "flags", so "animated" overrides the kAnimated bit of a given flag word.
    if (j.has("animated")) {
        if (j["animated"].as_bool())
            parameter.add_param_flags(ParamFlags::kAnimated);
        else
            parameter.clear_param_flags(ParamFlags::kAnimated);
    }
}

// By name when the description has one, else by id; a given id must agree with the name. An
// unknown name lists the names there are, or what `elsewhere` says of it when it is not empty.
template <typename Item, typename Container>
Item* find_by_name_or_id(const JsonPath& j, const Container& container, int count, const char* what,
                         const std::function<std::string(const std::string&)>& elsewhere = {})
{
    // The name takes priority; a given "id" only has to agree with the item that name found.
    if (j.has("name")) {
        const std::string name = j["name"].as_text(kMaxTextLength);
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i) {
            Item* item = container(i);
            // Null slots are skipped and left out of the suggested names.
            if (!item) continue;
            if (item->get_name() == name) {
                if (j.has("id") && j["id"].as_int32() != item->get_id())
                    j["id"].fail(std::string(what) + " \"" + name + "\" has id " + std::to_string(item->get_id()));
                return item;
            }
            names.emplace_back(item->get_name());
        }
        // Consulted only when the name is not found; non-empty text, such as the group that holds
        // the parameter, replaces the list of names.
        const std::string there = elsewhere ? elsewhere(name) : std::string();
        j["name"].fail(std::string("no ") + what + " of this name" +
                       (there.empty() ? name_choices(name, names) : there));
    }
    // Without a name, the first item whose id matches is used.
    const int32_t id = j["id"].as_int32();
    for (int i = 0; i < count; ++i)
        if (Item* item = container(i); item && item->get_id() == id) return item;
    // fail throws, so control never reaches the end of the function without an item.
    j["id"].fail(std::string("no ") + what + " with this id");
}

// "; \"Opacity\" is in group \"Attributes\"" when another group of the effect has the parameter.
std::string group_holding(const EffectC& effect, const std::string& name)
{
    // Returns the first group, across the whole effect, that holds a parameter of this name.
    for (int g = 0; g < effect.get_parameter_group_count(); ++g)
        if (const ParameterGroupC* group = effect.get_parameter_group(g))
            for (int i = 0; i < group->get_parameter_count(); ++i)
                if (const ParameterC* parameter = group->get_parameter(i); parameter && parameter->get_name() == name)
                    return "; \"" + name + "\" is in group \"" + std::string(group->get_name()) + "\"";
    return {};
}

}  // namespace

void build_effect_groups(const JsonPath& groups, EffectC& effect, const ParameterBuildContext& context)
{
    groups.expect_array();
    // Groups are applied in description order; a group listed twice is applied twice, the later
    // fields winning.
    for (size_t g = 0; g < groups.size(); ++g) {
        const JsonPath jg = groups[g];
        jg.expect_object({"name", "id", "flags", "parameters"});
        ParameterGroupC* group = find_by_name_or_id<ParameterGroupC>(
            jg, [&](int i) { return effect.get_parameter_group(i); }, effect.get_parameter_group_count(), "group");
        // The group's flag word is taken as given, with no check of its bits.
        if (jg.has("flags")) group->set_group_flags(jg["flags"].as_uint32());
        if (!jg.has("parameters")) continue;
        const JsonPath parameters = jg["parameters"];
        parameters.expect_array();
        for (size_t p = 0; p < parameters.size(); ++p) {
            const JsonPath jp = parameters[p];
            // Checked before find_by_name_or_id reads the "name" and "id" fields.
            if (!jp.value().is_object()) jp.fail("expected an object");
            ParameterC* parameter = find_by_name_or_id<ParameterC>(
                jp, [&](int i) { return group->get_parameter(i); }, group->get_parameter_count(), "parameter",
                [&effect](const std::string& name) { return group_holding(effect, name); });
            build_parameter(jp, *parameter, context);
        }
    }
}

}  // namespace lumivera
