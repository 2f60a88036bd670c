/*
 * Turns the class catalogue JSON into two outputs: a plain-text listing for print_classes and a
 * JSON Schema for description_schema. The text path runs from print_classes to print_class to
 * print_parameter, and reads the catalogue's class_name, also_named, kind, class_id, devices,
 * fields and groups keys. The schema path builds one schema for each effect class and each file
 * class with effect_schema, file_schema and parameter_schema, and collects the device class names.
 * It then joins the pieces through the "$defs" entries that ref points at. Both outputs depend
 * only on the catalogue's shape, never on the registry itself.
 */
#include "authoring/class_reference.h"

#include "authoring/name_choices.h"
#include "authoring/parameter_json.h"

#include <cctype>
#include <ostream>
#include <vector>

namespace lumivera {

namespace {

using nlohmann::json;

// Compares case-insensitively one byte at a time. The cast to unsigned char keeps bytes above 127
// from reaching tolower as negative values. Lengths must match, so "Blur" matches "BLUR" but not
// "Blur ".
bool same_name(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// "1", "[0, 0]": numbers as JSON prints them, with spaces after commas.
std::string value_text(const json& value)
{
    // A non-array prints as dump gives it; an array is rebuilt with ", ", so [0,0] reads "[0, 0]".
    if (!value.is_array()) return value.dump();
    std::string text;
    for (const json& v : value) text += (text.empty() ? "" : ", ") + v.dump();
    return "[" + text + "]";
}

void print_parameter(const json& p, std::ostream& out)
{
    // Only name, type, id and meaning are read unconditionally. The default comes from whichever
    // of value, text or file the parameter carries.
    const std::string type = p["type"];
    out << "    " << p["name"].get<std::string>() << ": " << type;
    if (p.contains("value")) out << ", default " << value_text(p["value"]);
    if (p.contains("text")) out << ", default " << p["text"].dump();
    // A null file default prints as "none".
    if (p.contains("file")) out << ", default " << (p["file"].is_null() ? "none" : p["file"].dump());
    // Equal bounds, such as min 0 and max 0, print no range.
    if (p.contains("min") && p["min"] != p["max"])
        out << ", range " << value_text(p["min"]) << " to " << value_text(p["max"]);
    // Int parameters never show a step; every other type shows its increment when it has one.
    if (p.contains("increment") && type != "int") out << ", step " << p["increment"].dump();
    out << " (id " << p["id"].dump() << "): " << p["meaning"].get<std::string>() << '\n';
}

void print_class(const json& c, std::ostream& out)
{
    // Example: class_name "A", kind "effect" and class_id [1, 2] with no devices print "A (effect,
    // class id [1, 2])".
    out << c["class_name"].get<std::string>() << " (";
    if (c.contains("also_named")) out << "also \"" << c["also_named"].get<std::string>() << "\", ";
    out << c["kind"].get<std::string>() << ", class id " << value_text(c["class_id"]);
    for (const json& device : c["devices"]) out << ", needs the device \"" << device.get<std::string>() << "\"";
    out << ")\n";
    // Only file classes carry fields, and an empty list prints nothing.
    if (c.contains("fields") && !c["fields"].empty()) out << "  entry fields: " << value_text(c["fields"]) << '\n';
    // Classes without groups end after their header and fields lines.
    if (!c.contains("groups")) return;
    for (const json& group : c["groups"]) {
        out << "  group \"" << group["name"].get<std::string>() << "\" (id " << group["id"].dump() << ")\n";
        for (const json& parameter : group["parameters"]) print_parameter(parameter, out);
    }
}

json ref(const std::string& name)
{
    // Points into the "$defs" object that description_schema builds, so every name passed here
    // must be one of its keys.
    return {{"$ref", "#/$defs/" + name}};
}

// The asset fields of a file class: a nested composition has the composition's form; the others
// are the handler's to check.
json asset_properties(const std::vector<std::string>& names)
{
    // A "composition" field gets the shared composition definition, so a nested composition is
    // checked like the top one. Any other field gets the empty schema, which accepts any value.
    json properties = json::object();
    for (const std::string& name : names)
        properties[name] = name == "composition" ? ref("composition") : json::object();
    return properties;
}

json array_of(const json& items)
{
    return {{"type", "array"}, {"items", items}};
}

json numbers(size_t count)
{
    // An array of exactly count entries, each a number or null; numbers(4) is the colour form.
    return {{"type", "array"}, {"items", {{"type", {"number", "null"}}}}, {"minItems", count}, {"maxItems", count}};
}

// The names a description may give the class.
json class_name_schema(const json& c)
{
    // Accepts either name when the descriptor has its own, and otherwise only the class name.
    return c.contains("also_named") ? json{{"enum", {c["class_name"], c["also_named"]}}}
                                    : json{{"const", c["class_name"]}};
}

// A parameter's fields by its type, as the builder reads them.
json parameter_schema(const json& p)
{
    // Name and id are pinned to the catalogue's values, so a described parameter must match this
    // one exactly. The type may be written as its name or as what parameter_type_from_name gives
    // for it.
    const std::string type = p["type"];
    json properties = {{"name", {{"const", p["name"]}}},
                       {"id", {{"const", p["id"]}}},
                       {"type", {{"enum", {type, parameter_type_from_name(type)}}}},
                       {"flags", {{"type", "integer"}, {"minimum", 0}}},
                       {"animated", {{"type", "boolean"}, {"description", "sets only the animated flag bit (0x100)"}}},
                       {"editor_value", {{"type", "integer"}, {"minimum", 1}}},
                       {"controller", ref("controller")},
                       {"at", json::object()}};
    // value stays null for text, file, link and any other type, and such a type then gets no
    // value, min, max or increment.
    json value;
    if (type == "int")
        value = {{"type", "integer"}};
    else if (type == "float")
        value = {{"type", {"number", "null"}}};
    else if (type == "vector2")
        value = numbers(2);
    else if (type == "vector3")
        value = numbers(3);
    else if (type == "color")
        value = numbers(4);
    if (!value.is_null()) {
        properties["value"] = value;
        // Colours get a value but no min, max or increment.
        if (type != "color") {
            properties["min"] = value;
            properties["max"] = value;
            properties["increment"] = {{"type", "number"}};
        }
    }
    if (type == "int") properties["labels"] = array_of({{"type", "object"}});
    if (type == "text") properties["text"] = {{"type", "string"}};
    if (type == "file") {
        properties["file"] = ref("file_reference");
        properties["super_class_filter"] = ref("class_id");
        properties["class_filter"] = ref("class_id");
        properties["time_offset"] = ref("time");
        properties["time_scale"] = {{"type", "number"}};
    }
    if (type == "link") properties["links"] = array_of({{"type", "integer"}});
    // Repeats the meaning, and the range under the same equal-bounds rule as the text listing, so
    // an editor can show it.
    std::string description = p["meaning"].get<std::string>();
    if (p.contains("min") && p["min"] != p["max"])
        description += "; range " + value_text(p["min"]) + " to " + value_text(p["max"]);
    // additionalProperties false makes any member that is not listed for this type fail
    // validation.
    return {{"type", "object"},
            {"description", description},
            {"properties", std::move(properties)},
            {"additionalProperties", false}};
}

json effect_schema(const json& c)
{
    json groups = json::array();
    // Each described group must match one of the class's groups through anyOf, by its pinned name
    // and id; the order of the groups is not constrained.
    for (const json& group : c["groups"]) {
        json parameters = json::array();
        for (const json& parameter : group["parameters"]) parameters.push_back(parameter_schema(parameter));
        groups.push_back({{"type", "object"},
                          {"properties",
                           {{"name", {{"const", group["name"]}}},
                            {"id", {{"const", group["id"]}}},
                            {"flags", {{"type", "integer"}}},
                            {"parameters", array_of({{"anyOf", parameters}})}}},
                          {"additionalProperties", false}});
    }
    // Only class_name is required, yet the shared branch in description_schema also accepts an
    // effect named only by class_id.
    return {{"type", "object"},
            {"properties",
             {{"class_name", class_name_schema(c)},
              {"class_id", ref("class_id")},
              {"name", {{"type", "string"}}},
              {"flags", {{"type", "integer"}}},
              {"segments", ref("segments")},
              {"fov_from_camera", {{"type", "boolean"}}},
              {"groups", array_of({{"anyOf", groups}})}}},
            {"required", {"class_name"}},
            {"additionalProperties", false}};
}

json file_schema(const json& c)
{
    // Starts from the asset handler's fields and adds the members every file entry has. A member
    // named like one of these entry keys is replaced by it.
    json properties = asset_properties(c["fields"].get<std::vector<std::string>>());
    properties["class_name"] = class_name_schema(c);
    properties["class_id"] = ref("class_id");
    properties["index"] = {{"type", "integer"}};
    // Pinned to false, because folders validate against a separate branch built in
    // description_schema.
    properties["folder"] = {{"const", false}};
    properties["name"] = {{"type", "string"}};
    properties["parent_index"] = {{"type", "integer"}};
    return {{"type", "object"},
            {"properties", std::move(properties)},
            {"required", {"class_name"}},
            {"additionalProperties", false}};
}

}  // namespace

bool print_classes(const json& catalogue, const std::string& name, std::ostream& out, std::string& problem)
{
    std::vector<std::string> names;
    // An empty name prints every class and always succeeds.
    bool found = name.empty();
    for (const json& c : catalogue) {
        // Every class name is collected, whether it is printed or not, so that name_choices can
        // suggest from all of them.
        names.push_back(c["class_name"]);
        // Several classes can match through class_name or also_named, and each one that does is
        // printed.
        if (name.empty() || same_name(name, names.back()) ||
            (c.contains("also_named") && same_name(name, c["also_named"].get<std::string>()))) {
            print_class(c, out);
            found = true;
        }
    }
    // problem is left untouched when a class was found.
    if (!found) problem = "no class is named \"" + name + "\"" + name_choices(name, names);
    return found;
}

json description_schema(const json& catalogue)
{
    // The first branch requires only class_id, so an effect given by id passes without matching a
    // named class schema.
    json effects = json::array({{{"type", "object"}, {"required", {"class_id"}}}});
    // Files also accept any object with folder true, whatever its other members.
    json files =
        json::array({{{"type", "object"}, {"required", {"class_id"}}},
                     {{"type", "object"}, {"properties", {{"folder", {{"const", true}}}}}, {"required", {"folder"}}}});
    // Devices become an enum of the class names whose kind is "device".
    json devices = json::array();
    for (const json& c : catalogue) {
        // Classes of kind "other" go into no list.
        if (c["kind"] == "effect")
            effects.push_back(effect_schema(c));
        else if (c["kind"] == "file")
            files.push_back(file_schema(c));
        else if (c["kind"] == "device")
            devices.push_back(c["class_name"]);
    }
    // Example: 480, "4s" and "-1.5b" match, while "4" as a string and "2 s" do not.
    const json time = {
        {"description", "ticks (an integer), seconds (\"4s\") or beats (\"2b\") at the composition's tempo"},
        {"anyOf", {{{"type", "integer"}}, {{"type", "string"}, {"pattern", "^-?[0-9]+(\\.[0-9]+)?[sb]$"}}}}};
    // Key flags are limited to 0 through 255, the same range the builder accepts for segment key
    // flags.
    const json key = {{"type", "object"},
                      {"properties",
                       {{"time", ref("time")},
                        {"flags", {{"type", "integer"}, {"minimum", 0}, {"maximum", 255}}},
                        {"interpolation", {{"enum", {"hold", "linear", "tcb"}}}},
                        {"easing", {{"enum", {"none", "in", "out", "in-out"}}}},
                        {"values", array_of({{"type", {"number", "null"}}})},
                        {"ease_in", {{"type", "number"}}},
                        {"ease_out", {{"type", "number"}}},
                        {"tension", {{"type", "number"}}},
                        {"continuity", {{"type", "number"}}},
                        {"bias", {{"type", "number"}}},
                        {"file", ref("file_reference")},
                        {"time_offset", ref("time")},
                        {"time_scale", {{"type", "number"}}}}},
                      {"required", {"time"}},
                      {"additionalProperties", false}};
    // Keys of a controller use the shared key definition, and so they take any of the three time
    // forms.
    const json controller = {{"type", "object"},
                             {"properties",
                              {{"type", {{"type", "integer"}}},
                               {"channels", {{"type", "integer"}}},
                               {"start_mode", {{"type", "integer"}}},
                               {"end_mode", {{"type", "integer"}}},
                               {"keys", array_of(ref("key"))}}},
                             {"additionalProperties", false}};
    const json segments = {
        {"type", "object"},
        {"description", "left out: active over the whole composition; \"keys\": [] never active"},
        {"properties",
         {{"offset", ref("time")},
          {"keys", array_of({{"type", "object"},
                             {"properties", {{"time", ref("time")}, {"flags", {{"type", "integer"}}}}},
                             {"additionalProperties", false}})}}},
        {"additionalProperties", false}};
    // A layer's effects refer to the effect definition, which is the anyOf over every effect
    // class.
    const json layer = {{"type", "object"},
                        {"properties",
                         {{"name", {{"type", "string"}}},
                          {"aux_value", {{"type", "integer"}}},
                          {"segments", ref("segments")},
                          {"effects", array_of(ref("effect"))}}},
                        {"additionalProperties", false}};
    const json composition = {
        {"type", "object"},
        {"properties",
         {{"name", {{"type", "string"}}},
          {"width", {{"type", "integer"}}},
          {"height", {{"type", "integer"}}},
          {"length", ref("time")},
          {"beats_per_minute", {{"type", "integer"}}},
          {"beat_divisions", {{"type", "integer"}}},
          {"steps_per_division", {{"type", "integer"}}},
          {"aux_time_value", {{"type", "integer"}}},
          {"aux_value", {{"type", "integer"}}},
          {"background_colour", numbers(4)},
          {"markers",
           array_of({{"type", "object"},
                     {"properties",
                      {{"key", ref("time")}, {"value", {{"type", "integer"}}}, {"name", {{"type", "string"}}}}},
                     {"required", {"key"}},
                     {"additionalProperties", false}})},
          {"layers", array_of(ref("layer"))}}},
        {"additionalProperties", false}};
    // Both class_name and name take the same list of device class names, because the builder looks
    // a bare name up as a class name.
    const json device = {
        {"type", "object"},
        {"properties",
         {{"class_name", {{"enum", devices}}}, {"class_id", ref("class_id")}, {"name", {{"enum", devices}}}}},
        {"additionalProperties", false}};
    // Every ref used above resolves to an entry in this "$defs" object.
    return {{"$schema", "https://json-schema.org/draft/2020-12/schema"},
            {"title", "Lumivera demo description (lumivera build)"},
            {"type", "object"},
            {"properties",
             {{"text", {{"type", "string"}}},
              {"soundtrack", {{"type", "string"}, {"description", "an MP3, copied beside the document as its .mp3"}}},
              {"files", array_of(ref("file"))},
              {"devices", {{"type", "array"}, {"items", device}, {"description", "left out: the GL device driver"}}},
              {"composition", ref("composition")}}},
            {"additionalProperties", false},
            {"$defs",
             {{"time", time},
              {"class_id",
               {{"type", "array"}, {"items", {{"type", "integer"}, {"minimum", 0}}}, {"minItems", 2}, {"maxItems", 2}}},
              {"file_reference",
               {{"description", "a file entry's position or name"}, {"type", {"integer", "string", "null"}}}},
              {"key", key},
              {"controller", controller},
              {"segments", segments},
              {"effect", {{"anyOf", effects}}},
              {"layer", layer},
              {"composition", composition},
              {"file", {{"anyOf", files}}}}}};
}

}  // namespace lumivera
