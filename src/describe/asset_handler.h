#pragma once

#include "core/class_id.h"
#include "describe/added_files.h"
#include "describe/entry_reference.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumivera {

class CompositionC;
class Document;
class ImportableC;
class JsonPath;

// What a handler building a file entry sees of the document around it.
struct AssetBuildContext {
    // The document being built: its file list already holds every entry of the description, so
    // that an entry can refer to any other, and its class registry makes objects.
    Document& document;
    // The folder of the description: paths in it are relative to this.
    std::filesystem::path base;
    // Files the assets need besides their entries.
    AddedFiles& added;
    // Fills `composition`, empty, from a composition nested in a file entry, as the document's own
    // is built: its effects come from the class registry, its file parameters refer to the file
    // list. Throws BuildError.
    std::function<void(const JsonPath& description, CompositionC& composition)> build_composition;
};

// What a handler describing a file entry sees of the document around it.
struct AssetDescribeContext {
    // The file list, in which references to other entries are positions, and the times of
    // `inspect --at`.
    const ParameterJsonOptions& options;
    // A composition nested in a file entry: its JSON, in the form of the document's own, and the
    // lines of its outline.
    std::function<nlohmann::json(const CompositionC& composition)> composition_json;
    std::function<std::vector<std::string>(const CompositionC& composition)> composition_outline;
};

// What the command line does with the assets of one importable class, whose data come from
// files people have (PNG pictures, spline text, 3D scenes) or from the description itself (a
// nested composition, references to other entries): `build` imports them from the file entry,
// `inspect` describes them in the JSON and the outline, `inspect --extract` writes them back as
// files that `build` reads again. A class gets all of this with one handler that its plug-in
// gives beside its registration function (see plugins/builtin_classes.cpp).
class AssetHandler {
public:
    virtual ~AssetHandler() = default;

    virtual ClassId get_class_id() const = 0;
    // The file-entry fields `import` reads and `describe` writes besides the common ones.
    virtual std::span<const std::string_view> get_fields() const = 0;

    // Brings the entry's assets into `importable`, an object of this class. It runs once every
    // entry of the description is in the file list. Throws BuildError (JsonPath::fail) naming
    // the field it refuses.
    virtual void import(ImportableC& importable, const JsonPath& entry, const AssetBuildContext& context) const = 0;
    // Adds the asset fields to the file entry's JSON.
    virtual void describe(const ImportableC& importable, nlohmann::json& entry,
                          const AssetDescribeContext& context) const = 0;
    // Lines for the outline below the file entry.
    virtual std::vector<std::string> outline(const ImportableC& importable,
                                             const AssetDescribeContext& context) const = 0;
    // Writes the assets of file entry `index` into `dir` (which exists); false with the reason
    // in `error` when a file cannot be written. A class whose assets are all in the description
    // itself writes nothing.
    virtual bool extract(const ImportableC&, int /*index*/, const std::filesystem::path& /*dir*/,
                         std::string& /*error*/) const
    {
        return true;
    }
    // Puts the paths `extract` wrote into the entry `describe` made, so that the JSON builds the
    // document again.
    virtual void add_extracted_paths(nlohmann::json&, int /*index*/, const std::filesystem::path& /*dir*/) const {}
    // The composition an entry of this class holds, so that checks reach every composition of a
    // document; null for classes that hold none.
    virtual const CompositionC* nested_composition(const ImportableC&) const { return nullptr; }
};

// A table of handlers, one per class.
using AssetHandlers = std::span<const AssetHandler* const>;

// The handler of `id` in `handlers`, or null.
const AssetHandler* find_asset_handler(AssetHandlers handlers, ClassId id);
// The handler of the importable's class, when the importable is there and has one.
const AssetHandler* find_asset_handler(AssetHandlers handlers, const ImportableC* importable);

}  // namespace lumivera
