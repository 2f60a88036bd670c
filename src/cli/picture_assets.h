#pragma once

#include "cli/build.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace lumivera {

class Document;
class ImportableC;

// Pictures between the command line and documents.
//
// The builder reads a "PNG Image" entry's "pictures": [{"path": "logo.png"}, ...] (paths relative
// to the description) with libpng and stores each one LZO1X-compressed, its bottom row first so
// that it shows upright. A picture may also give "width", "height" and "bits_per_pixel", which
// must then match the file; inspect --json prints them.
AssetImporter png_image_asset_importer();

// "pictures": [{"width", "height", "bits_per_pixel"}] of a picture importer, or null for other
// importables.
nlohmann::json picture_list_json(const ImportableC& importable);
// One line per picture for the outline: "picture 0: RGB 320 x 200 x 24bit".
std::vector<std::string> picture_outline(const ImportableC& importable);

// The file name extract_pictures gives picture `picture` of file entry `entry`.
std::string extracted_picture_name(int entry, int picture);
// Writes every picture of the document's picture importers to `dir` as PNG files, top row
// first. Returns false (and says why on `err`) when a file cannot be written.
bool extract_pictures(const Document& document, const std::filesystem::path& dir, std::ostream& err);
// Adds to each picture of the document JSON the path extract_pictures wrote it to, so that the
// JSON, saved in the current folder, builds the document again.
void add_extracted_paths(nlohmann::json& document, const std::filesystem::path& dir);

}  // namespace lumivera
