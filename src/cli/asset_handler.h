#pragma once

#include "cli/parameter_json.h"
#include "core/class_id.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumivera {

class Document;
class FileHandleC;
class FileListC;
class ImportableC;
class JsonPath;

// What a handler building a file entry sees of the document around it.
// Files an import brings along, such as the pictures a 3D scene's materials show. They join the
// file list after every entry of the description, so the positions the description gives stay
// as written; each file's handle is then written into the slot given with it.
class AddedFiles {
public:
    AddedFiles() = default;
    // Releases the files that never joined a list.
    ~AddedFiles();
    AddedFiles(const AddedFiles&) = delete;
    AddedFiles& operator=(const AddedFiles&) = delete;

    // Takes `importable` (the list will own it); `slot` receives its handle, or may be null.
    void add(ImportableC* importable, FileHandleC** slot);
    // Appends the files to `list` in the order they were added.
    void add_to(FileListC& list);

private:
    struct Pending {
        ImportableC* importable;
        FileHandleC** slot;
    };
    std::vector<Pending> pending_;
};

struct AssetBuildContext {
    // The document being built: its file list already holds every entry of the description, so
    // that an entry can refer to any other, and its class registry makes objects.
    Document& document;
    // The folder of the description: paths in it are relative to this.
    std::filesystem::path base;
    // Files the assets need besides their entries.
    AddedFiles& added;
};

// What a handler describing a file entry sees of the document around it: the file list, in which
// references to other entries are positions, and the times of `inspect --at`.
using AssetDescribeContext = ParameterJsonOptions;

// What the command line does with the assets of one importable class, whose data come from
// files people have (PNG pictures, spline text, 3D scenes) or from the description itself (a
// nested composition, references to other entries): `build` imports them from the file entry,
// `inspect` describes them in the JSON and the outline, `inspect --extract` writes them back as
// files that `build` reads again. A class gets all of this with one handler in the table of
// builtin_asset_handlers.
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
    virtual std::vector<std::string> outline(const ImportableC& importable, const AssetDescribeContext& context) const = 0;
    // Writes the assets of file entry `index` into `dir` (which exists); false with the reason
    // in `error` when a file cannot be written.
    virtual bool extract(const ImportableC& importable, int index, const std::filesystem::path& dir,
                         std::string& error) const = 0;
    // Puts the paths `extract` wrote into the entry `describe` made, so that the JSON builds the
    // document again.
    virtual void add_extracted_paths(nlohmann::json& entry, int index, const std::filesystem::path& dir) const = 0;
};

// A table of handlers, one per class.
using AssetHandlers = std::span<const AssetHandler* const>;

// The entry a reference in a description names: null for JSON null, a position in the file list,
// or the name of the one entry so named whose importable `of_kind` accepts (`kind` names those
// entries in the message when there is none or more than one).
FileHandleC* read_entry_reference(const JsonPath& j, const FileListC& files,
                                  const std::function<bool(const ImportableC&)>& of_kind, std::string_view kind);
// The same for entries of class `id`, called `class_name`.
FileHandleC* read_entry_reference(const JsonPath& j, const FileListC& files, ClassId id, std::string_view class_name);

// The handlers of the classes compiled into the program.
AssetHandlers builtin_asset_handlers();

// The handler of `id` in `handlers`, or null.
const AssetHandler* find_asset_handler(AssetHandlers handlers, ClassId id);
// The handler of the importable's class, when the importable is there and has one.
const AssetHandler* find_asset_handler(AssetHandlers handlers, const ImportableC* importable);

// Writes the assets of every file entry of the document into `dir`, making the folder. False
// (and says why on `err`) when a file cannot be written.
bool extract_assets(const Document& document, const std::filesystem::path& dir, AssetHandlers handlers,
                    std::ostream& err);
// Adds to the document JSON the paths extract_assets wrote, so that the JSON, saved in the
// current folder, builds the document again.
void add_extracted_paths(nlohmann::json& document, const std::filesystem::path& dir, AssetHandlers handlers);

}  // namespace lumivera
