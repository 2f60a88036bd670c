#include "cli/asset_handler.h"

#include "cli/picture_assets.h"
#include "cli/scene3d_assets.h"
#include "cli/scene_assets.h"
#include "cli/spline_assets.h"
#include "core/importable.h"
#include "docfile/document.h"
#include "timeline/file_handle.h"
#include "timeline/file_list.h"

#include <ostream>
#include <system_error>

namespace lumivera {

AddedFiles::~AddedFiles()
{
    for (const Pending& file : pending_) file.importable->release();
}

void AddedFiles::add(ImportableC* importable, FileHandleC** slot)
{
    pending_.push_back({importable, slot});
}

void AddedFiles::add_to(FileListC& list)
{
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
    std::filesystem::create_directories(dir, ignored);
    const FileListC& files = document.get_file_list();
    for (int entry = 0; entry < files.get_file_count(); ++entry) {
        const FileHandleC* handle = files.get_file(entry);
        const ImportableC* importable = handle ? handle->get_importable() : nullptr;
        const AssetHandler* handler = find_asset_handler(handlers, importable);
        if (!handler) continue;
        std::string error;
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
        if (!entry.contains("index") || !id.is_array() || id.size() != 2) continue;
        const ClassId class_id(id[0].get<uint32_t>(), id[1].get<uint32_t>());
        if (const AssetHandler* handler = find_asset_handler(handlers, class_id))
            handler->add_extracted_paths(entry, entry["index"].get<int>(), dir);
    }
}

}  // namespace lumivera
