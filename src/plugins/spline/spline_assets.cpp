/*
 * Reads, writes and summarises the knots of the spline importer for the asset description. import
 * gives a SplineImporterC its knots, either from a spline text file named by "path" or from an
 * inline "knots" list, and refuses a bad entry through JsonPath::fail on the offending field.
 * describe writes the knots back inline, and outline reports their count. extract writes them to a
 * text file, and add_extracted_paths then swaps the inline knots for that file's path; both build
 * the name with extracted_name, so they must get the same index and directory. Every method
 * ignores an importable that is not a SplineImporterC.
 */
#include "plugins/spline/spline_assets.h"
#include "plugins/spline/spline_plugin.h"

#include "describe/json_path.h"
#include "describe/json_text.h"
#include "platform/asset_file.h"
#include "platform/atomic_file.h"
#include "plugins/spline/spline_importer.h"
#include "plugins/spline/spline_text.h"

#include <cstring>
#include <fstream>

namespace lumivera {

namespace {

// The two ways an entry may give knots; import refuses an entry that has both.
constexpr std::string_view kFields[] = {"path", "knots"};

bool is_blank(std::string_view line)
{
    // A line of only spaces, tabs and carriage returns counts as blank, so an empty line or a lone
    // "\r" from CRLF text is skipped.
    return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

// A knot line holds nine numbers; anything near this long is not one.
constexpr size_t kMaxLineLength = 4096;

// The knots of a spline text file; refuses, on `field`, a file that cannot be read or holds a
// line that is not a knot.
std::vector<SplineKnot> read_spline_file(const JsonPath& field, const std::filesystem::path& path)
{
    std::string text;
    std::string error;
    if (!read_asset_file(path, kMaxTextAssetFileBytes, text, error)) field.fail(error);
    std::vector<SplineKnot> knots;
    size_t begin = 0;
    // Lines are split on '\n', and `number` counts from 1 so messages cite file lines. Because
    // `begin` jumps past each newline, a final '\n' ends the loop with no empty last line.
    for (int number = 1; begin < text.size(); ++number) {
        size_t end = text.find('\n', begin);
        if (end == std::string::npos) end = text.size();
        const std::string_view line(text.data() + begin, end - begin);
        begin = end + 1;
        // The length is checked before the line is parsed, so an overlong line is reported by its
        // number rather than as "not a knot line".
        if (line.size() > kMaxLineLength)
            field.fail(path.string() + ": line " + std::to_string(number) + " is longer than " +
                       std::to_string(kMaxLineLength) + " characters");
        if (number == 1) {
            // rfind with position 0 only tests that the line begins with "closed:"; the rest of
            // the first line is not read here.
            if (line.rfind("closed:", 0) != 0)
                field.fail(path.string() + ": not a spline text file (the first line is not \"closed: ...\")");
            continue;
        }
        // Blank lines are skipped after the first, but `number` still advances, so later messages
        // stay on the right line.
        if (is_blank(line)) continue;
        const auto knot = parse_spline_knot_line(line);
        if (!knot) field.fail(path.string() + ": line " + std::to_string(number) + " is not a knot line");
        knots.push_back(*knot);
    }
    // An empty file never enters the loop, so it is refused here with the same message as a wrong
    // first line.
    if (text.empty()) field.fail(path.string() + ": not a spline text file (the first line is not \"closed: ...\")");
    return knots;
}

void read_point(const JsonPath& j, float (&point)[3])
{
    j.expect_array();
    if (j.size() != 3) j.fail("expected [x, y, z]");
    for (size_t i = 0; i < 3; ++i) point[i] = j[i].as_float();
}

std::vector<SplineKnot> read_knots(const JsonPath& knots)
{
    knots.expect_array();
    // The result is sized once to the list length and then filled by index.
    std::vector<SplineKnot> out(knots.size());
    for (size_t i = 0; i < knots.size(); ++i) {
        const JsonPath k = knots[i];
        k.expect_object({"vertex", "in", "out"});
        SplineKnot& knot = out[i];
        read_point(k["vertex"], knot.vertex);
        // "in" and "out" start as copies of the vertex, so a control point left out equals the
        // vertex.
        std::memcpy(knot.in, knot.vertex, sizeof knot.in);
        std::memcpy(knot.out, knot.vertex, sizeof knot.out);
        if (k.has("in")) read_point(k["in"], knot.in);
        if (k.has("out")) read_point(k["out"], knot.out);
    }
    return out;
}

nlohmann::json point_json(const float (&point)[3])
{
    // Each coordinate goes through float_json.
    return {float_json(point[0]), float_json(point[1]), float_json(point[2])};
}

}  // namespace

ClassId SplineAssets::get_class_id() const
{
    return SplineImporterC::kClassId;
}

std::span<const std::string_view> SplineAssets::get_fields() const
{
    return kFields;
}

std::string SplineAssets::extracted_name(int entry)
{
    // Entry 3, for example, gives "file3_spline.txt".
    return "file" + std::to_string(entry) + "_spline.txt";
}

void SplineAssets::import(ImportableC& importable, const JsonPath& entry, const AssetBuildContext& context) const
{
    auto* spline = dynamic_cast<SplineImporterC*>(&importable);
    if (!spline) return;
    if (entry.has("path") && entry.has("knots")) entry["knots"].fail("give the knots or a path, not both");
    if (entry.has("path")) {
        const JsonPath field = entry["path"];
        // A relative path is resolved against context.base before the file is read.
        spline->set_knots(read_spline_file(field, field.as_path(context.base)));
    } else if (entry.has("knots")) {
        spline->set_knots(read_knots(entry["knots"]));
    }
}

void SplineAssets::describe(const ImportableC& importable, nlohmann::json& entry, const AssetDescribeContext&) const
{
    const auto* spline = dynamic_cast<const SplineImporterC*>(&importable);
    if (!spline) return;
    nlohmann::json knots = nlohmann::json::array();
    // All three points are written for every knot, even when "in" or "out" equals the vertex.
    for (const SplineKnot& knot : spline->get_knots())
        knots.push_back(
            {{"vertex", point_json(knot.vertex)}, {"in", point_json(knot.in)}, {"out", point_json(knot.out)}});
    entry["knots"] = std::move(knots);
}

std::vector<std::string> SplineAssets::outline(const ImportableC& importable, const AssetDescribeContext&) const
{
    const auto* spline = dynamic_cast<const SplineImporterC*>(&importable);
    if (!spline) return {};
    const size_t count = spline->get_knots().size();
    // Gives "1 knot" for one knot, and "0 knots" or "4 knots" otherwise.
    return {std::to_string(count) + (count == 1 ? " knot" : " knots")};
}

bool SplineAssets::extract(const ImportableC& importable, int index, const std::filesystem::path& dir,
                           std::string& error) const
{
    const auto* spline = dynamic_cast<const SplineImporterC*>(&importable);
    // A non-spline importable has nothing to write, which is not a failure.
    if (!spline) return true;
    const std::filesystem::path path = dir / extracted_name(index);
    std::string problem;
    // The lambda writes the text to the temporary path that write_atomically supplies. It reports
    // the stream state after close, so a failed write or close yields false.
    const bool written = write_atomically(
        path,
        [&](const std::string& temporary) {
            std::ofstream out(temporary, std::ios::binary);
            out << format_spline_text(spline->get_knots());
            out.close();
            return bool(out);
        },
        problem);
    // When write_atomically gives no reason, a generic message naming the path is used.
    if (!written) error = problem.empty() ? path.string() + " cannot be written" : problem;
    return written;
}

void SplineAssets::add_extracted_paths(nlohmann::json& entry, int index, const std::filesystem::path& dir) const
{
    // Only entries that carry inline knots are rewritten, and their knots are replaced by the path
    // of the file extract wrote for the same index.
    if (!entry.contains("knots")) return;
    entry.erase("knots");
    entry["path"] = (dir / extracted_name(index)).string();
}

AssetHandlers spline_asset_handlers()
{
    // The handler and the list that points to it are function statics, so the returned span stays
    // valid for the rest of the program.
    static const SplineAssets splines;
    static const AssetHandler* const handlers[] = {&splines};
    return handlers;
}

}  // namespace lumivera
