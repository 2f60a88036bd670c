/*
 * Handles the "pictures" field of PNG Image entries for building and inspecting. On build, import
 * reads each listed PNG file, checks any sizes the description gives against the file, flips the
 * rows and hands the pixels to the image. On inspect, describe and outline report each stored
 * picture's sizes. extract decodes each picture and writes it as a PNG. add_extracted_paths gives
 * each described picture the same file name that extract writes, and both use extracted_name and
 * count pictures from 0 in stored order.
 */
#include "plugins/image/picture_assets.h"
#include "plugins/image/image_plugin.h"

#include "describe/json_path.h"
#include "platform/png_file.h"
#include "plugins/image/png_image.h"

namespace lumivera {

namespace {
// This is the only field of an entry that this handler claims.
constexpr std::string_view kFields[] = {"pictures"};
}  // namespace

ClassId PictureAssets::get_class_id() const
{
    return PngImageC::kClassId;
}

std::span<const std::string_view> PictureAssets::get_fields() const
{
    return kFields;
}

void PictureAssets::import(ImportableC& importable, const JsonPath& entry, const AssetBuildContext& context) const
{
    const std::filesystem::path& base = context.base;
    // Importables of any other class are skipped without an error, as are entries that have no
    // "pictures" field.
    auto* image = dynamic_cast<PngImageC*>(&importable);
    if (!image || !entry.has("pictures")) return;
    const JsonPath pictures = entry["pictures"];
    pictures.expect_array();
    for (size_t i = 0; i < pictures.size(); ++i) {
        const JsonPath item = pictures[i];
        item.expect_object({"path", "width", "height", "bits_per_pixel"});
        const std::filesystem::path path = item["path"].as_path(base);
        PngPicture picture;
        std::string error;
        if (!read_png_file(path.string(), picture, error)) item["path"].fail(error);
        struct Check {
            const char* field;
            int actual;
        };
        // A size in the description is optional, but when given it must match the file. For
        // example, "width": 320 given for a file 256 pixels wide fails at "width" with "<path> has
        // 256".
        for (const Check& check : {Check{"width", picture.width}, Check{"height", picture.height},
                                   Check{"bits_per_pixel", picture.bits_per_pixel}}) {
            if (item.has(check.field) && item[check.field].as_int32() != check.actual)
                item[check.field].fail(path.string() + " has " + std::to_string(check.actual));
        }
        // Texture row 0 is the bottom of the quad: store the PNG's bottom row first.
        flip_rows(picture.pixels, picture.width, picture.height, picture.bits_per_pixel / 8);
        // A picture the image refuses to store is reported at its "path" item.
        if (!image->add_picture(picture.width, picture.height, picture.bits_per_pixel, picture.pixels))
            item["path"].fail(path.string() + ": the picture cannot be stored");
    }
}

// For example, entry 2 and picture 0 give "file2_picture0.png".
std::string PictureAssets::extracted_name(int entry, int picture)
{
    return "file" + std::to_string(entry) + "_picture" + std::to_string(picture) + ".png";
}

// Only the sizes are written here; the "path" of each picture is added later by
// add_extracted_paths when extracting.
void PictureAssets::describe(const ImportableC& importable, nlohmann::json& entry, const AssetDescribeContext&) const
{
    const auto* image = dynamic_cast<const PngImageC*>(&importable);
    if (!image) return;
    nlohmann::json pictures = nlohmann::json::array();
    for (int i = 0; i < image->get_picture_count(); ++i) {
        const PictureRecord* picture = image->get_picture(i);
        pictures.push_back(
            {{"width", picture->width}, {"height", picture->height}, {"bits_per_pixel", picture->bits_per_pixel}});
    }
    entry["pictures"] = std::move(pictures);
}

std::vector<std::string> PictureAssets::outline(const ImportableC& importable, const AssetDescribeContext&) const
{
    std::vector<std::string> lines;
    const auto* image = dynamic_cast<const PngImageC*>(&importable);
    if (!image) return lines;
    for (int i = 0; i < image->get_picture_count(); ++i) {
        const PictureRecord* picture = image->get_picture(i);
        // A 320 x 200 RGB picture gives the line "picture 0: 320 x 200 x 24bit".
        lines.push_back("picture " + std::to_string(i) + ": " + std::to_string(picture->width) + " x " +
                        std::to_string(picture->height) + " x " + std::to_string(picture->bits_per_pixel) + "bit");
    }
    return lines;
}

void PictureAssets::add_extracted_paths(nlohmann::json& entry, int index, const std::filesystem::path& dir) const
{
    // Numbers the existing "pictures" items in array order, so the items must be in the order
    // extract walks the image's pictures.
    if (!entry.contains("pictures")) return;
    int picture = 0;
    for (nlohmann::json& item : entry["pictures"]) item["path"] = (dir / extracted_name(index, picture++)).string();
}

bool PictureAssets::extract(const ImportableC& importable, int index, const std::filesystem::path& dir,
                            std::string& error) const
{
    const auto* image = dynamic_cast<const PngImageC*>(&importable);
    // An importable that is not a PNG Image has nothing to extract, so this counts as success.
    if (!image) return true;
    for (int i = 0; i < image->get_picture_count(); ++i) {
        const PictureRecord* picture = image->get_picture(i);
        std::string problem;
        // A non-empty problem stops extraction and names the picture and the file entry. Pictures
        // extracted before it stay on disk.
        const std::vector<uint8_t> pixels = image->decode_picture(i, &problem);
        if (!problem.empty()) {
            error = "picture " + std::to_string(i) + " of file " + std::to_string(index) + ": " + problem;
            return false;
        }
        const std::string path = (dir / extracted_name(index, i)).string();
        // The pixels are stored bottom row first, and kBottomFirst tells the writer which row
        // order it is given. A write error returns false with the writer's message in error.
        if (!write_png_file(path, picture->width, picture->height, picture->bits_per_pixel, pixels,
                            RowOrder::kBottomFirst, error))
            return false;
    }
    return true;
}

AssetHandlers image_asset_handlers()
{
    // Both objects are function-local statics, so the returned handlers point at storage that
    // lives for the rest of the program.
    static const PictureAssets pictures;
    static const AssetHandler* const handlers[] = {&pictures};
    return handlers;
}

}  // namespace lumivera
