#pragma once

#include "describe/asset_handler.h"

namespace lumivera {

// Knots of the "SPLINE model" importer.
//
// The builder reads either the entry's "path", a spline text file (relative to the description;
// a first line "closed: ...", then one knot line each, as plugins/spline/spline_text.h reads
// them; blank lines are allowed, anything else is refused), or "knots", an inline list of
// {"vertex": [x, y, z], "in": [x, y, z], "out": [x, y, z]} in the document's axes (a control
// point left out is the vertex itself). inspect --json prints "knots", the outline the knot
// count, and --extract writes file<entry>_spline.txt, which gives the entry its "path" in place
// of the knots: the text keeps every float exactly.
class SplineAssets final : public AssetHandler {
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

    // The file name `extract` gives the spline of file entry `entry`.
    static std::string extracted_name(int entry);
};

}  // namespace lumivera
