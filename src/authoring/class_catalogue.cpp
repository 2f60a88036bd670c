/*
 * Builds a JSON catalogue of the registered classes by creating one object of each class and
 * asking that object what it is. class_catalogue first makes one importable object for each class
 * that yields one, and keeps these in FileClass records so that file parameters can test their
 * filters against real objects. It then walks the registry a second time. It sorts each object
 * into effect, file, device or other by dynamic_cast, and attaches the devices the class needs,
 * its asset-handler fields or its parameter groups. groups_json starts from group_json for each
 * group and adds "takes" and a readable "meaning" to every parameter.
 */
#include "authoring/class_catalogue.h"

#include "authoring/document_json.h"
#include "authoring/parameter_json.h"
#include "core/class_descriptor.h"
#include "core/class_registry.h"
#include "core/device_interface.h"
#include "describe/json_text.h"
#include "params/file_parameter.h"
#include "params/parameter_group.h"
#include "timeline/effect.h"
#include "timeline/importable.h"

#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace lumivera {

namespace {

using nlohmann::json;

// Objects made by the registry are released through ReleaseObject when these pointers go out of
// scope.
template <typename T>
using Made = std::unique_ptr<T, ReleaseObject>;

// The file classes' names, with an object of each to ask the filters about.
struct FileClass {
    std::string name;
    Made<ImportableC> object;
};

// Gives the names, in registry order, of the file classes whose sample object passes the
// parameter's filters; the array is empty when none fit.
json takes_json(const FileParameterC& parameter, const std::vector<FileClass>& files)
{
    json takes = json::array();
    for (const FileClass& file : files)
        if (parameter.takes(*file.object)) takes.push_back(text_json(file.name));
    return takes;
}

// Skips the separator before the first entry, so ["a", "b"] gives "a, b".
std::string joined(const json& texts)
{
    std::string out;
    for (const json& text : texts) out += (out.empty() ? "" : ", ") + text.get<std::string>();
    return out;
}

// What a value of the parameter is, from its type, choices, filters and flags.
std::string meaning(const json& parameter)
{
    // The value of each type, for those whose parameters add nothing of their own.
    static constexpr std::pair<std::string_view, std::string_view> kValues[] = {
        {"int", "a whole number"},
        {"float", "a number"},
        {"vector2", "[x, y]"},
        {"vector3", "[x, y, z]"},
        {"color", "[red, green, blue, alpha], each 0 to 1"},
        {"text", "a text"},
        {"link", "effects of the same layer, by position"},
    };
    const std::string type = parameter["type"];
    std::string text;
    // An int with labels is described by its choices rather than as "a whole number"; each key is
    // printed as JSON. Example: labels {0, "off"} and {1, "on"} give "one of 0 off, 1 on".
    if (type == "int" && !parameter["labels"].empty()) {
        for (const json& label : parameter["labels"])
            text += (text.empty() ? "one of " : ", ") + label["key"].dump() + " " + label["text"].get<std::string>();
    } else if (type == "file") {
        // Reads the "takes" array that groups_json attached just before this call.
        text = parameter["takes"].empty() ? "a file entry (by position or name); no class of this program fits"
                                          : "a file entry (by position or name): " + joined(parameter["takes"]);
    } else {
        // A type with no entry in kValues keeps an empty text, and the flag notes below are still
        // appended to it.
        for (const auto& [name, value] : kValues)
            if (name == type) text = value;
    }
    // The flags member must be present and numeric. Both bits set append "; clamped to its range;
    // animatable (keys)", in that order.
    const uint32_t flags = parameter["flags"];
    if (flags & ParamFlags::kClamped) text += "; clamped to its range";
    if (flags & ParamFlags::kAnimatable) text += "; animatable (keys)";
    return text;
}

json groups_json(const EffectC& effect, const std::vector<FileClass>& files)
{
    json groups = json::array();
    // Default options, so the groups take the same form as inspect --json prints them.
    const ParameterJsonOptions options;
    for (int g = 0; g < effect.get_parameter_group_count(); ++g) {
        const ParameterGroupC* group = effect.get_parameter_group(g);
        // A null group is skipped, so the array can be shorter than the group count.
        if (!group) continue;
        json described = group_json(*group, options);
        // Only file parameters get "takes". They are matched to their JSON entry by id, because
        // group_json's output carries no pointer back to the parameter.
        for (int p = 0; p < group->get_parameter_count(); ++p)
            if (const auto* file = dynamic_cast<const FileParameterC*>(group->get_parameter(p)))
                for (json& parameter : described["parameters"])
                    if (parameter["id"] == file->get_id()) parameter["takes"] = takes_json(*file, files);
        // Runs after "takes" has been attached, because meaning reads it for file parameters.
        for (json& parameter : described["parameters"]) parameter["meaning"] = meaning(parameter);
        groups.push_back(std::move(described));
    }
    return groups;
}

}  // namespace

json class_catalogue(const ClassRegistryC& registry, AssetHandlers handlers)
{
    // First pass: keeps one live importable object per class for the whole call, so that
    // takes_json can test filters against it.
    std::vector<FileClass> files;
    for (int i = 0; i < registry.get_class_count(); ++i)
        if (const ClassDescriptorC* descriptor = registry.get_class(i))
            if (Made<ImportableC> object{registry.create_as<ImportableC>(descriptor->get_class_id())})
                files.push_back({descriptor->get_class_name(), std::move(object)});

    json classes = json::array();
    for (int i = 0; i < registry.get_class_count(); ++i) {
        const ClassDescriptorC* descriptor = registry.get_class(i);
        if (!descriptor) continue;
        const ClassId id = descriptor->get_class_id();
        json entry = {{"class_name", text_json(descriptor->get_class_name())}, {"class_id", class_id_json(id)}};
        // Descriptions may also use the descriptor's own name when it differs (and has one).
        if (const std::string_view own = descriptor->get_name(); !own.empty() && own != descriptor->get_class_name())
            entry["also_named"] = text_json(descriptor->get_name());
        json devices = json::array();
        for (int d = 0; d < descriptor->get_required_device_count(); ++d) {
            // A required device that the registry does not know is listed by its id text instead
            // of a name.
            const ClassDescriptorC* device = registry.find(descriptor->get_required_device(d));
            devices.push_back(
                text_json(device ? device->get_class_name() : descriptor->get_required_device(d).to_string()));
        }
        // One fresh object per class, released at the end of each iteration. The kind checks run
        // in order, so an object that is both an effect and an importable counts as an effect.
        Made<ObjectC> object{registry.create(id)};
        if (const auto* effect = dynamic_cast<const EffectC*>(object.get())) {
            entry["kind"] = "effect";
            entry["groups"] = groups_json(*effect, files);
        } else if (dynamic_cast<const ImportableC*>(object.get())) {
            entry["kind"] = "file";
            json fields = json::array();
            // A file class with no asset handler still gets an empty "fields" array.
            if (const AssetHandler* handler = find_asset_handler(handlers, id))
                for (std::string_view field : handler->get_fields()) fields.push_back(field);
            entry["fields"] = std::move(fields);
        } else {
            entry["kind"] = dynamic_cast<const DeviceInterfaceC*>(object.get()) ? "device" : "other";
        }
        entry["devices"] = std::move(devices);
        classes.push_back(std::move(entry));
    }
    return classes;
}

}  // namespace lumivera
