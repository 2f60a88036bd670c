#pragma once

#include "describe/asset_handler.h"

namespace lumivera {

// Pictures of the "PNG Image" importer.
//
// The builder reads the entry's "pictures": [{"path": "logo.png"}, ...] (paths relative to the
// description) with libpng and stores each one LZO1X-compressed, its bottom row first so that it
// shows upright. A picture may also give "width", "height" and "bits_per_pixel", which must then
// match the file; inspect --json prints them, the outline one line per picture
// ("picture 0: 320 x 200 x 24bit"), and --extract writes each one as
// file<entry>_picture<picture>.png, top row first.
class PictureAssets final : public AssetHandler {
public:
    ClassId get_class_id() const override;
    std::span<const std::string_view> get_fields() const override;
    void import(ImportableC& importable, const JsonPath& entry, const AssetBuildContext& context) const override;
    void describe(const ImportableC& importable, nlohmann::json& entry,
                  const AssetDescribeContext& context) const override;
    std::vector<std::string> outline(const ImportableC& importable, const AssetDescribeContext& context) const override;
    bool extract(const ImportableC& importable, int index, const std::filesystem::path& dir,
                 std::string& error) const override;
    void add_extracted_paths(nlohmann::json& entry, int index, const std::filesystem::path& dir) const override;

    // The file name `extract` gives picture `picture` of file entry `entry`.
    static std::string extracted_name(int entry, int picture);
};

}  // namespace lumivera
