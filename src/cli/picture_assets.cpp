/*
 * Moves PNG pictures between JSON descriptions, documents and PNG files for PngImageC importables.
 * The builder calls import_pictures through png_image_asset_importer: each listed file is read
 * relative to the description, checked against any size fields given, flipped to bottom row first,
 * and stored. picture_list_json and picture_outline describe the pictures a document holds.
 * extract_pictures writes them out under names from extracted_picture_name, and
 * add_extracted_paths writes the same names into the JSON. The names match only when each entry's
 * "index" equals its position in the file list.
 */
#include "cli/picture_assets.h"

#include "cli/json_path.h"
#include "docfile/document.h"
#include "platform/png_file.h"
#include "plugins/image/png_image.h"
#include "timeline/file_handle.h"
#include "timeline/file_list.h"

#include <ostream>

namespace lumivera {

namespace {

void import_pictures(ImportableC& importable, const JsonPath& entry, const std::filesystem::path& base)
{
    auto* image = dynamic_cast<PngImageC*>(&importable);
    // Other importables, and entries without "pictures", are left as the builder made them.
    if (!image || !entry.has("pictures")) return;
    const JsonPath pictures = entry["pictures"];
    pictures.expect_array();
    for (size_t i = 0; i < pictures.size(); ++i) {
        const JsonPath item = pictures[i];
        item.expect_object({"path", "width", "height", "bits_per_pixel"});
        // Paths are joined to `base`, the description's folder. An absolute path replaces `base`,
        // as std::filesystem's operator/ does.
        const std::filesystem::path path = base / std::filesystem::path(item["path"].as_text(4096));
        PngPicture picture;
        std::string error;
        if (!read_png_file(path.string(), picture, error)) item["path"].fail(error);
        struct Check {
            const char* field;
            int actual;
        };
        // Only the fields the item gives are compared. For example, "width": 320 on a 640-wide
        // file is reported as "... has 640".
        for (const Check& check : {Check{"width", picture.width}, Check{"height", picture.height},
                                   Check{"bits_per_pixel", picture.bits_per_pixel}}) {
            if (item.has(check.field) && item[check.field].as_int32() != check.actual)
                item[check.field].fail(path.string() + " has " + std::to_string(check.actual));
        }
        // Texture row 0 is the bottom of the quad: store the PNG's bottom row first.
        flip_rows(picture.pixels, picture.width, picture.height, picture.bits_per_pixel / 8);
        if (!image->add_picture(picture.width, picture.height, picture.bits_per_pixel, picture.pixels))
            item["path"].fail(path.string() + ": the picture cannot be stored");
    }
}

}  // namespace

AssetImporter png_image_asset_importer()
{
    // The class the importer serves, the entry key it reads, and the function that reads it.
    return {PngImageC::kClassId, {"pictures"}, import_pictures};
}

std::string extracted_picture_name(int entry, int picture)
{
    // For example, entry 2, picture 0 gives "file2_picture0.png".
    return "file" + std::to_string(entry) + "_picture" + std::to_string(picture) + ".png";
}

nlohmann::json picture_list_json(const ImportableC& importable)
{
    const auto* image = dynamic_cast<const PngImageC*>(&importable);
    // null rather than an empty array, so callers can tell a non-picture importable from one with
    // no pictures.
    if (!image) return nullptr;
    nlohmann::json pictures = nlohmann::json::array();
    for (int i = 0; i < image->get_picture_count(); ++i) {
        const PictureRecord* picture = image->get_picture(i);
        pictures.push_back({{"width", picture->width},
                            {"height", picture->height},
                            {"bits_per_pixel", picture->bits_per_pixel}});
    }
    return pictures;
}

std::vector<std::string> picture_outline(const ImportableC& importable)
{
    std::vector<std::string> lines;
    const auto* image = dynamic_cast<const PngImageC*>(&importable);
    if (!image) return lines;
    for (int i = 0; i < image->get_picture_count(); ++i) {
        const PictureRecord* picture = image->get_picture(i);
        lines.push_back("picture " + std::to_string(i) + ": " + std::to_string(picture->width) + " x " +
                        std::to_string(picture->height) + " x " + std::to_string(picture->bits_per_pixel) + "bit");
    }
    return lines;
}

void add_extracted_paths(nlohmann::json& document, const std::filesystem::path& dir)
{
    if (!document.contains("files") || !document["files"].is_array()) return;
    for (nlohmann::json& entry : document["files"]) {
        // Pictures are numbered from 0 in listed order, matching the loop in extract_pictures.
        if (!entry.contains("pictures") || !entry.contains("index")) continue;
        const int index = entry["index"].get<int>();
        int picture = 0;
        for (nlohmann::json& item : entry["pictures"])
            item["path"] = (dir / extracted_picture_name(index, picture++)).string();
    }
}

bool extract_pictures(const Document& document, const std::filesystem::path& dir, std::ostream& err)
{
    std::error_code ignored;
    // A directory that cannot be made shows up as a write failure below.
    std::filesystem::create_directories(dir, ignored);
    const FileListC& files = document.get_file_list();
    for (int entry = 0; entry < files.get_file_count(); ++entry) {
        const FileHandleC* handle = files.get_file(entry);
        // Skipped entries still use up their position, so the next picture file keeps its own
        // entry number.
        const auto* image = handle ? dynamic_cast<const PngImageC*>(handle->get_importable()) : nullptr;
        if (!image) continue;
        for (int i = 0; i < image->get_picture_count(); ++i) {
            const PictureRecord* picture = image->get_picture(i);
            // The stored rows are bottom first, and kBottomFirst tells the writer so; the file
            // comes out top row first.
            const std::vector<uint8_t> pixels = image->decode_picture(i);
            const std::string path = (dir / extracted_picture_name(entry, i)).string();
            std::string error;
            if (!write_png_file(path, picture->width, picture->height, picture->bits_per_pixel, pixels,
                                RowOrder::kBottomFirst, error)) {
                // Stops at the first file that cannot be written; files already written are left
                // in place.
                err << "lumivera inspect: " << error << "\n";
                return false;
            }
        }
    }
    return true;
}

}  // namespace lumivera
