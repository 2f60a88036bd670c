/*
 * Resolves references between file entries of a description, holds the files an import brings
 * along until they join a file list, and keeps the table of asset handlers with its lookups.
 * extract_assets and add_extracted_paths both match each file entry to a handler by class id and
 * skip entries whose class has none.
 */
#include "cli/asset_handler.h"

#include "cli/json_path.h"
#include "cli/picture_assets.h"
#include "cli/scene3d_assets.h"
#include "cli/scene_assets.h"
#include "cli/spline_assets.h"
#include "docfile/chunk_writer.h"
#include "timeline/document.h"
#include "timeline/file_handle.h"
#include "timeline/file_list.h"
#include "timeline/importable.h"

#include <ostream>
#include <system_error>

namespace lumivera {

FileHandleC* read_entry_reference(const JsonPath& j, const FileListC& files,
                                  const std::function<bool(const ImportableC&)>& of_kind, std::string_view kind)
{
    // A JSON null is an allowed reference to no entry.
    if (j.is_null()) return nullptr;
    if (j.value().is_string()) {
        const std::string name = j.as_text(kMaxTextLength);
        FileHandleC* found = nullptr;
        // Every entry is scanned and the matches are counted, so a name shared by two entries is
        // refused, not resolved to one of them.
        int count = 0;
        for (int i = 0; i < files.get_file_count(); ++i) {
            FileHandleC* file = files.get_file(i);
            const ImportableC* importable = file ? file->get_importable() : nullptr;
            if (!importable || !of_kind(*importable)) continue;
            const char* file_name = importable->get_file_name();
            // An importable without a file name matches only an empty name.
            if (name != (file_name ? file_name : "")) continue;
            found = file;
            ++count;
        }
        if (count == 0) j.fail("no " + std::string(kind) + " entry is named so");
        if (count > 1) j.fail(std::to_string(count) + " " + std::string(kind) + " entries are named so");
        return found;
    }
    // Any reference that is not a string is read as a position in the file list.
    const int32_t index = j.as_int32();
    FileHandleC* file = files.get_file(index);
    if (!file) j.fail("no file entry " + std::to_string(index));
    return file;
}

FileHandleC* read_entry_reference(const JsonPath& j, const FileListC& files, ClassId id, std::string_view class_name)
{
    return read_entry_reference(
        j, files, [id](const ImportableC& importable) { return importable.get_class_id() == id; },
        "\"" + std::string(class_name) + "\"");
}

AddedFiles::~AddedFiles()
{
    // Only files still pending are released; add_to empties the list when it hands them over.
    for (const Pending& file : pending_) file.importable->release();
}

void AddedFiles::add(ImportableC* importable, FileHandleC** slot)
{
    pending_.push_back({importable, slot});
}

void AddedFiles::add_to(FileListC& list)
{
    // The pending list is emptied before the files join `list`, so the destructor never releases a
    // file the list now holds.
    std::vector<Pending> files = std::move(pending_);
    pending_.clear();
    for (const Pending& file : files) {
        FileHandleC* handle = list.add_file(file.importable, nullptr);
        if (file.slot) *file.slot = handle;
    }
}

AssetHandlers builtin_asset_handlers()
{
    // An importable class whose assets come from files adds its handler here.
    static const PictureAssets pictures;
    static const Scene3DAssets scenes;
    static const SplineAssets splines;
    static const SceneAssets nested_scenes;
    static const SceneToImageAssets scene_pictures;
    static const SharedBufferAssets shared_buffers;
    static const AssetHandler* const handlers[] = {&pictures,      &scenes,         &splines,
                                                   &nested_scenes, &scene_pictures, &shared_buffers};
    return handlers;
}

const AssetHandler* find_asset_handler(AssetHandlers handlers, ClassId id)
{
    // The first handler with the class id wins.
    for (const AssetHandler* handler : handlers)
        if (handler->get_class_id() == id) return handler;
    return nullptr;
}

const AssetHandler* find_asset_handler(AssetHandlers handlers, const ImportableC* importable)
{
    return importable ? find_asset_handler(handlers, importable->get_class_id()) : nullptr;
}

bool extract_assets(const Document& document, const std::filesystem::path& dir, AssetHandlers handlers,
                    std::ostream& err)
{
    std::error_code ignored;
    // An error making the folder is not reported here; a handler's write into it then fails and
    // says why.
    std::filesystem::create_directories(dir, ignored);
    const FileListC& files = document.get_file_list();
    for (int entry = 0; entry < files.get_file_count(); ++entry) {
        const FileHandleC* handle = files.get_file(entry);
        const ImportableC* importable = handle ? handle->get_importable() : nullptr;
        const AssetHandler* handler = find_asset_handler(handlers, importable);
        // Entries without an importable, or whose class has no handler, are skipped.
        if (!handler) continue;
        std::string error;
        // Stops at the first entry that fails; the assets of entries before it are already
        // written.
        if (!handler->extract(*importable, entry, dir, error)) {
            err << "lumivera inspect: " << error << "\n";
            return false;
        }
    }
    return true;
}

void add_extracted_paths(nlohmann::json& document, const std::filesystem::path& dir, AssetHandlers handlers)
{
    if (!document.contains("files") || !document["files"].is_array()) return;
    for (nlohmann::json& entry : document["files"]) {
        const nlohmann::json& id = entry.value("class_id", nlohmann::json());
        // Only entries with an "index" and a class_id of two numbers get paths; the others stay as
        // they are.
        if (!entry.contains("index") || !id.is_array() || id.size() != 2) continue;
        const ClassId class_id(id[0].get<uint32_t>(), id[1].get<uint32_t>());
        if (const AssetHandler* handler = find_asset_handler(handlers, class_id))
            handler->add_extracted_paths(entry, entry["index"].get<int>(), dir);
    }
}

}  // namespace lumivera
