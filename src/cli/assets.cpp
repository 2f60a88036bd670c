/*
 * Ties the command to the asset handlers: it builds the context handlers use to describe file
 * entries, writes each file entry's assets into a folder, and adds the written paths back into the
 * document JSON. extract_assets walks the document's file list by position and gives each
 * importable to the handler that find_asset_handler picks. add_extracted_paths later walks the
 * JSON's files array, finds the handler again by class id and passes the entry's "index" field. A
 * handler therefore sees the same number in both passes only when that field holds the list
 * position.
 */
#include "cli/assets.h"

#include "authoring/document_json.h"
#include "cli/inspect.h"
#include "timeline/document.h"
#include "timeline/file_handle.h"
#include "timeline/file_list.h"
#include "timeline/importable.h"

#include <ostream>
#include <sstream>
#include <system_error>

namespace lumivera {

AssetDescribeContext asset_describe_context(const ParameterJsonOptions& options)
{
    // Both lambdas capture options by reference, so options must outlive the returned context. The
    // second one prints the outline into a string stream and splits it into lines.
    return {options, [&options](const CompositionC& composition) { return composition_json(composition, options); },
            [&options](const CompositionC& composition) {
                std::ostringstream text;
                print_composition_outline(composition, options, text);
                std::vector<std::string> lines;
                std::istringstream in(text.str());
                // getline drops each newline, and a trailing newline adds no empty last line.
                for (std::string line; std::getline(in, line);) lines.push_back(std::move(line));
                return lines;
            }};
}

bool extract_assets(const Document& document, const std::filesystem::path& dir, AssetHandlers handlers,
                    std::ostream& err)
{
    std::error_code ignored;
    // The error code keeps create_directories from throwing, and its result is not checked here.
    std::filesystem::create_directories(dir, ignored);
    const FileListC& files = document.get_file_list();
    for (int entry = 0; entry < files.get_file_count(); ++entry) {
        const FileHandleC* handle = files.get_file(entry);
        // A null handle becomes a null importable, which is passed to find_asset_handler as it is.
        // Entries that get no handler are skipped.
        const ImportableC* importable = handle ? handle->get_importable() : nullptr;
        const AssetHandler* handler = find_asset_handler(handlers, importable);
        if (!handler) continue;
        std::string error;
        // The first failing extraction stops the loop: later entries are not written, and files
        // already written stay in dir.
        if (!handler->extract(*importable, entry, dir, error)) {
            err << "lumivera inspect: " << error << "\n";
            return false;
        }
    }
    return true;
}

void add_extracted_paths(nlohmann::json& document, const std::filesystem::path& dir, AssetHandlers handlers)
{
    // A document without a files array is left unchanged.
    if (!document.contains("files") || !document["files"].is_array()) return;
    for (nlohmann::json& entry : document["files"]) {
        const nlohmann::json& id = entry.value("class_id", nlohmann::json());
        // Entries that lack an index or a two-element class_id are skipped. get<uint32_t> throws
        // on non-numeric elements.
        if (!entry.contains("index") || !id.is_array() || id.size() != 2) continue;
        const ClassId class_id(id[0].get<uint32_t>(), id[1].get<uint32_t>());
        if (const AssetHandler* handler = find_asset_handler(handlers, class_id))
            handler->add_extracted_paths(entry, entry["index"].get<int>(), dir);
    }
}

}  // namespace lumivera
