#pragma once

#include "describe/asset_handler.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <iosfwd>

namespace lumivera {

// The command's side of the asset handlers that the plug-ins give (plugins/builtin_asset_handlers.h).

class Document;

// What handlers describing file entries see: `options` (kept by the caller while the context
// lives), and the command's own JSON and outline for the compositions nested in entries.
AssetDescribeContext asset_describe_context(const ParameterJsonOptions& options);

// Writes the assets of every file entry of the document into `dir`, making the folder. False
// (and says why on `err`) when a file cannot be written.
bool extract_assets(const Document& document, const std::filesystem::path& dir, AssetHandlers handlers,
                    std::ostream& err);
// Adds to the document JSON the paths extract_assets wrote, so that the JSON, saved in the
// current folder, builds the document again.
void add_extracted_paths(nlohmann::json& document, const std::filesystem::path& dir, AssetHandlers handlers);

}  // namespace lumivera
