// Spline and nested-composition entries through build, inspect (outline and JSON) and the round
// trip inspect --json --extract then build; what build refuses of them.
#include "cli/build.h"
#include "cli/inspect.h"

#include "plugins/builtin_classes.h"
#include "core/class_registry.h"
#include "core/result.h"
#include "plugins/scene/scene.h"
#include "plugins/scene/scene_to_image.h"
#include "plugins/scene/shared_buffer.h"
#include "plugins/spline/spline_importer.h"
#include "support/temp_files.h"
#include "timeline/composition.h"
#include "timeline/document.h"
#include "timeline/file_handle.h"
#include "timeline/file_list.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace lumivera {
namespace {

using nlohmann::json;

// A spline text file: a header, then knots in the modelling tool's axes, with floats that only
// survive a text round trip when every digit is kept (and an infinity and a NaN).
constexpr const char* kSplineText =
    "closed: no\n"
    "knot: 0 vert: [1,2,3] invec: [0.1,0.2,0.3] outvec: [1.1,2.2,3.3] type: bezier\n"
    "\n"
    "knot: 1 vert: [0.333333343,-0,1e-45] invec: [3.40282347e+38,-1.17549435e-38,16777217] outvec: "
    "[inf,nan,-7.5] type: corner\n"
    "knot: 2 vert: [-5,6,-7] invec: [-5,6,-7] outvec: [-5,6,-7] type: bezier\n";

// Each test gets its own temporary directory and class registry. build and inspect run in-process
// through run_build and run_inspect, with their output captured in string streams.
class SplineSceneAssets : public ::testing::Test {
protected:
    // Writes the description beside the test's files and builds it; the exit code, and what
    // build said in `err`.
    int build(const json& description, const std::string& output, std::string& err, const char* name = "demo.json")
    {
        const std::string path = dir_.file(name);
        std::ofstream(path) << description.dump(2);
        std::ostringstream messages;
        // The description path and the output path are passed as the two arguments; every
        // diagnostic lands in `messages`.
        const int code = run_build({path, output}, messages);
        err = messages.str();
        return code;
    }
    std::string inspect_outline(const std::string& document)
    {
        std::ostringstream out, err;
        // Comparing the two helpers shows the second field selects JSON output and the last one is
        // the extract directory, left empty for none.
        EXPECT_EQ(run_inspect({document, false, false, {}, {}}, out, err), 0) << err.str();
        return out.str();
    }
    json inspect_json(const std::string& document, const std::string& extract_dir = {})
    {
        std::ostringstream out, err;
        EXPECT_EQ(run_inspect({document, true, false, {}, extract_dir}, out, err), 0) << err.str();
        return json::parse(out.str());
    }
    // inspect --json --extract, then build from what it printed: the rebuilt document.
    std::string round_trip(const std::string& document)
    {
        // Extraction always goes to "extracted" and the rebuild to rebuilt.dmo. The description is
        // saved as again.json so a demo.json from the same test is left alone.
        const json extracted = inspect_json(document, dir_.file("extracted"));
        const std::string rebuilt = dir_.file("rebuilt.dmo");
        std::string err;
        EXPECT_EQ(build(extracted, rebuilt, err, "again.json"), 0) << err;
        return rebuilt;
    }

    // Document::load resolves the stored classes through this registry, so it is filled before
    // each test body runs.
    void SetUp() override { register_all_classes(registry_); }

    test::TempDir dir_;
    ClassRegistryC registry_;
};

// Returns no knots when the entry's importable is not a SplineImporterC, so an entry of the wrong
// class compares as an empty spline.
std::vector<SplineKnot> knots_of(const Document& document, int entry)
{
    const auto* spline =
        dynamic_cast<const SplineImporterC*>(document.get_file_list().get_file(entry)->get_importable());
    if (!spline) return {};
    return {spline->get_knots().begin(), spline->get_knots().end()};
}

bool same_bits(const std::vector<SplineKnot>& a, const std::vector<SplineKnot>& b)
{
    // memcmp compares the raw bits: a NaN coordinate never equals itself under ==, and -0 differs
    // from 0 only in its bits. Both must survive the round trip. Empty vectors skip memcmp, since
    // their data() need not point anywhere.
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(SplineKnot)) == 0);
}

TEST_F(SplineSceneAssets, SplinesRoundTripEveryKnotExactly)
{
    std::ofstream(dir_.file("path.txt")) << kSplineText;
    // There are three spline entries: one read from the text file, one with inline knots, and one
    // with an empty knot list.
    const json description = {
        {"files",
         {{{"class_name", "SPLINE model"}, {"name", "path"}, {"path", "path.txt"}},
          {{"class_name", "SPLINE Spline"},
           {"name", "inline"},
           {"knots", {{{"vertex", {1, 2, 3}}}, {{"vertex", {0, 0, 0}}, {"in", {-1, 0, 0.5}}, {"out", {1, 0, -0.5}}}}}},
          {{"class_name", "SPLINE model"}, {"name", "empty"}, {"knots", json::array()}}}},
        {"devices", {{{"name", "Gl Device Driver"}}}}};
    const std::string document = dir_.file("splines.dmo");
    std::string err;
    ASSERT_EQ(build(description, document, err), 0) << err;

    Document loaded(registry_);
    ASSERT_EQ(loaded.load(document), kOk) << loaded.get_failure_report();
    const std::vector<SplineKnot> from_text = knots_of(loaded, 0);
    // Example of the axis swap: file knot 0 has vert [1,2,3], which becomes (1, 3, -2); invec
    // [0.1,0.2,0.3] likewise becomes (0.1, 0.3, -0.2).
    ASSERT_EQ(from_text.size(), 3u);
    // The file's (a, b, c) is the knot's (a, c, -b).
    EXPECT_EQ(from_text[0], (SplineKnot{{1, 3, -2}, {0.1f, 0.3f, -0.2f}, {1.1f, 3.3f, -2.2f}}));
    // 3.40282347e+38 reads as the largest float. 16777217 has no exact float, since a float holds
    // 24 significant bits, so it becomes 16777216.
    EXPECT_EQ(from_text[1].in[0], std::numeric_limits<float>::max());
    EXPECT_EQ(from_text[1].in[1], 16777216.0f);
    // The outvec's x is inf and is not reordered by the swap; its NaN is kept too, which same_bits
    // checks after the round trip.
    EXPECT_EQ(from_text[1].out[0], std::numeric_limits<float>::infinity());
    // The entry's file name is its name from the description, not the path of the text file it was
    // read from.
    EXPECT_STREQ(loaded.get_file_list().get_file(0)->get_importable()->get_file_name(), "path");
    const std::vector<SplineKnot> inline_knots = knots_of(loaded, 1);
    ASSERT_EQ(inline_knots.size(), 2u);
    EXPECT_EQ(inline_knots[0], (SplineKnot{{1, 2, 3}, {1, 2, 3}, {1, 2, 3}}));  // control points default to the vertex
    EXPECT_EQ(inline_knots[1], (SplineKnot{{0, 0, 0}, {-1, 0, 0.5f}, {1, 0, -0.5f}}));

    const std::string outline = inspect_outline(document);
    // The outline prints each entry's name and parent, then its knot count on an indented line;
    // the empty spline still prints "0 knots".
    for (const char* line : {"\"path\", parent -1\n      3 knots\n", "\"inline\", parent -1\n      2 knots\n",
                             "\"empty\", parent -1\n      0 knots\n"})
        EXPECT_NE(outline.find(line), std::string::npos) << line << "\n" << outline;
    const json described = inspect_json(document);
    EXPECT_EQ(described["files"][1]["knots"][1],
              json::parse(R"({"vertex": [0, 0, 0], "in": [-1, 0, 0.5], "out": [1, 0, -0.5]})"));
    // 0.1f prints as 0.1, the shortest text that reads back to the same float, rather than its
    // full double expansion.
    EXPECT_EQ(described["files"][0]["knots"][0]["in"][0], 0.1);          // the float's shortest text
    // JSON cannot hold infinity, so the printed value is null. Only the extracted text file keeps
    // it, which is why the round trip goes through --extract.
    EXPECT_TRUE(described["files"][0]["knots"][1]["out"][0].is_null());  // JSON has no infinity

    // --extract writes the text format and the entries point at it in place of their knots.
    const json extracted = inspect_json(document, dir_.file("extracted"));
    // Every entry gets a text file, including the inline and empty ones, and none keeps a knots
    // array.
    for (int entry = 0; entry < 3; ++entry) {
        EXPECT_FALSE(extracted["files"][entry].contains("knots")) << entry;
        EXPECT_TRUE(std::filesystem::exists(extracted["files"][entry]["path"].get<std::string>())) << entry;
    }
    const std::string rebuilt = round_trip(document);
    Document again(registry_);
    ASSERT_EQ(again.load(rebuilt), kOk) << again.get_failure_report();
    for (int entry = 0; entry < 3; ++entry)
        EXPECT_TRUE(same_bits(knots_of(again, entry), knots_of(loaded, entry))) << entry;
    // Beyond matching knots, the rebuilt document must be byte-identical to the first.
    EXPECT_EQ(test::read_bytes(rebuilt), test::read_bytes(document));
}

// A nested scene (drawn by the scene effect, rendered by two "Scene to Image" sources, one into
// a shared buffer) whose own image effect shows the shared buffer, an entry after it.
json nested_description()
{
    // Entry 0 is the nested scene. Entry 1 renders it into entry 2's shared buffer, naming both by
    // name. Entry 3 renders it by position into its own buffer, and entry 4 is a Scene with no
    // composition given. The inner Image effect points forward to entry 2. The outer layer draws
    // scene 0 and shows entry 3's image.
    return json::parse(R"({
        "text": "nested",
        "files": [
            {"class_name": "Scene", "name": "intro", "composition": {
                "width": 400, "height": 240, "length": 4096, "beats_per_minute": 140,
                "background_colour": [0.25, 0.5, 0.75, 1],
                "markers": [{"key": 1024, "name": "drop", "value": 2}],
                "layers": [{"name": "inner", "segments": {"keys": [{"time": 0}, {"time": 4096}]},
                            "effects": [{"class_name": "Image", "name": "shows the buffer",
                                         "groups": [{"name": "Attributes",
                                                     "parameters": [{"name": "Image", "file": 2}]}]}]}]}},
            {"class_name": "Scene to Image", "name": "into shared", "scene": "intro", "shared_buffer": "shared"},
            {"class_name": "Shared Buffer", "name": "shared", "width": 512, "height": 256},
            {"class_name": "Scene to Image", "name": "own buffer", "scene": 0},
            {"class_name": "Scene", "name": "empty"}
        ],
        "devices": [{"name": "Gl Device Driver"}],
        "composition": {"name": "outer", "layers": [{"name": "top", "effects": [
            {"class_name": "Scene Effect", "groups": [{"name": "Attributes", "parameters": [{"name": "Scene", "file": 0}]}]},
            {"class_name": "Image", "groups": [{"name": "Attributes", "parameters": [{"name": "Image", "file": 3}]}]}
        ]}]}
    })");
}

TEST_F(SplineSceneAssets, NestedCompositionsRoundTrip)
{
    const std::string document = dir_.file("nested.dmo");
    std::string err;
    ASSERT_EQ(build(nested_description(), document, err), 0) << err;

    Document loaded(registry_);
    ASSERT_EQ(loaded.load(document), kOk) << loaded.get_failure_report();
    const FileListC& files = loaded.get_file_list();
    const auto* scene = dynamic_cast<const SceneC*>(files.get_file(0)->get_importable());
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->get_composition()->get_width(), 400);
    EXPECT_EQ(scene->get_composition()->get_layer_count(), 1);
    const auto* shared = dynamic_cast<const SceneToImageC*>(files.get_file(1)->get_importable());
    ASSERT_NE(shared, nullptr);
    // The description named the scene "intro"; it resolves to entry 0.
    EXPECT_EQ(shared->get_scene_file(), files.get_file(0));  // by name
    EXPECT_EQ(shared->get_shared_buffer_file(), files.get_file(2));
    const auto* own = dynamic_cast<const SceneToImageC*>(files.get_file(3)->get_importable());
    // Here the scene was given as the number 0.
    EXPECT_EQ(own->get_scene_file(), files.get_file(0));  // by position
    EXPECT_EQ(own->get_shared_buffer_file(), nullptr);
    EXPECT_EQ(dynamic_cast<const SharedBufferC*>(files.get_file(2)->get_importable())->get_buffer_width(), 512);

    const json described = inspect_json(document);
    const json& nested = described["files"][0]["composition"];
    EXPECT_EQ(nested["name"], "intro");
    EXPECT_EQ(nested["markers"][0]["name"], "drop");
    // The description gave Attributes as the only group, yet inspect lists it second, so inspect
    // prints another group before it.
    EXPECT_EQ(nested["layers"][0]["effects"][0]["groups"][1]["parameters"][0]["file"], 2);
    // Inspect prints every reference as an entry index, whichever form the description used.
    EXPECT_EQ(described["files"][1]["scene"], 0);
    EXPECT_EQ(described["files"][1]["shared_buffer"], 2);
    // A missing shared buffer prints as null.
    EXPECT_TRUE(described["files"][3]["shared_buffer"].is_null());
    EXPECT_EQ(described["files"][2]["height"], 256);
    // A Scene with no composition in its description still prints one, with no layers.
    EXPECT_TRUE(described["files"][4]["composition"]["layers"].empty());

    // The nested composition has the top-level form: as the top-level one it inspects the same.
    json as_top = described;
    // The nested composition replaces the top-level one; the build is written as top.json so
    // demo.json is untouched.
    as_top["composition"] = nested;
    const std::string top = dir_.file("top.dmo");
    ASSERT_EQ(build(as_top, top, err, "top.json"), 0) << err;
    EXPECT_EQ(inspect_json(top)["composition"], nested);

    const std::string outline = inspect_outline(document);
    // The outer composition gave no size, and the outline shows 640 x 480 for it. The nested one
    // shows its own 400 x 240, markers and layers indented one level deeper.
    for (const char* part :
         {"[0] Scene (0x00000000, 0x0000000b) \"intro\", parent -1\n"
          "      Composition \"intro\": 400 x 240, length 4096 ticks",
          "\n        Markers (1):\n          1024 \"drop\", value 2\n        Layers (1):\n          [0] \"inner\"",
          "\n            [0] Image \"shows the buffer\"",
          "\"into shared\", parent -1\n      scene: file 0 \"intro\", shared buffer: file 2 \"shared\"\n",
          "\"own buffer\", parent -1\n      scene: file 0 \"intro\", shared buffer: none\n",
          "\"shared\", parent -1\n      buffer 512 x 256\n", "\nComposition \"outer\": 640 x 480"})
        EXPECT_NE(outline.find(part), std::string::npos) << part << "\n" << outline;

    const std::string rebuilt = round_trip(document);
    // Nothing is stripped before comparing: none of these entries names a file on disk, so the
    // rebuilt JSON must equal the first exactly.
    EXPECT_EQ(inspect_json(rebuilt), described);
    EXPECT_EQ(test::read_bytes(rebuilt), test::read_bytes(document));
}

TEST_F(SplineSceneAssets, BuildRefusesBadSplinesAndNestedCompositions)
{
    // This file opens but starts with a PNG signature instead of spline text.
    std::ofstream(dir_.file("picture.txt")) << "\x89PNG\r\n\x1a\n";
    std::ofstream(dir_.file("typo.txt")) << "closed: no\nknot: 0 vert: [1,2,3] invec: [1,2,3] outvec: [1,2,3]\n"
                                         << "knot: 1 vert: [1,2] invec: [1,2,3] outvec: [1,2,3]\n";
    const std::string files = "files[0].";
    struct Case {
        const char* pointer;  // JSON pointer into nested_description() of the value to replace
        json value;
        std::string message;  // what the one line says after the description's path
    };
    // Each case patches one value of nested_description() and expects a single-line refusal.
    // Example: renaming entry 4 to "intro" gives two Scenes with that name, so entry 1's lookup by
    // name fails, while entry 3's by number would not.
    const Case cases[] = {
        {"/files/0",
         {{"class_name", "SPLINE model"}, {"path", "missing.txt"}},
         files + "path: " + dir_.file("missing.txt") + ": cannot open (No such file or directory)"},
        {"/files/0",
         {{"class_name", "SPLINE model"}, {"path", "picture.txt"}},
         files + "path: " + dir_.file("picture.txt") + ": not a spline text file"},
        {"/files/0",
         {{"class_name", "SPLINE model"}, {"path", "typo.txt"}},
         files + "path: " + dir_.file("typo.txt") + ": line 3 is not a knot line"},
        {"/files/0",
         {{"class_name", "SPLINE model"}, {"path", "typo.txt"}, {"knots", json::array()}},
         files + "knots: give the knots or a path, not both"},
        {"/files/0",
         {{"class_name", "SPLINE model"}, {"knots", {{{"vertex", {1, 2}}}}}},
         files + "knots[0].vertex: expected [x, y, z]"},
        {"/files/0",
         {{"class_name", "SPLINE model"}, {"knots", {{{"vertex", {1, 2, 3}}, {"tangent", 1}}}}},
         files + "knots[0].tangent: unknown field"},
        {"/files/0/composition", json::array(), files + "composition: expected an object"},
        {"/files/0/composition/layers/0/nmae", "x", files + "composition.layers[0].nmae: unknown field"},
        {"/files/0/composition/layers/0/effects/0/class_name", "Nothing",
         files + "composition.layers[0].effects[0].class_name: no registered class"},
        {"/files/0/composition/layers/0/effects/0/groups/0/parameters/0/file", 9,
         files + "composition.layers[0].effects[0].groups[0].parameters[0].file: no file entry 9"},
        {"/files/0/composition/name", "outro",
         files + "composition.name: a scene's composition is named by its file entry"},
        {"/files/0/composition/width", "wide", files + "composition.width: expected an integer"},
        {"/files/1/scene", "outro", "files[1].scene: no \"Scene\" entry is named so"},
        {"/files/1/shared_buffer", "intro", "files[1].shared_buffer: no \"Shared Buffer\" entry is named so"},
        {"/files/3/scene", 7, "files[3].scene: no file entry 7"},
        {"/files/4/name", "intro", "files[1].scene: 2 \"Scene\" entries are named so"},
        {"/files/2/width", 1.5, "files[2].width: expected an integer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pointer);
        json description = nested_description();
        // Assigning through a JSON pointer replaces the value, or creates the member when it is
        // absent, as the misspelled "nmae" field is.
        description[json::json_pointer(c.pointer)] = c.value;
        const std::string output = dir_.file("refused.dmo");
        std::string err;
        EXPECT_EQ(build(description, output, err), 1);
        // rfind at position 0 tests that err starts with the program name, the description path
        // and the message.
        EXPECT_EQ(err.rfind("lumivera build: " + dir_.file("demo.json") + ": " + c.message, 0), 0u) << err;
        // Exactly one newline: the refusal is one line and nothing else is printed.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        // The same output name serves every case, so a refused build must leave no file behind.
        EXPECT_FALSE(std::filesystem::exists(output));
    }
}

}  // namespace
}  // namespace lumivera
