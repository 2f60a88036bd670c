// Descriptions as people write them: seconds, beats, names, no segments or devices build the same
// document as the explicit form; the mistakes newcomers make are one line each (a warning with
// exit 0, or a refusal with exit 1); check, classes and schema.
#include "plugins/builtin_classes.h"
#include "core/class_descriptor.h"
#include "core/class_registry.h"
#include "docfile/chunk_writer.h"
#include "plugins/scene3d/ase_importer.h"
#include "scene3d/scene_bytes.h"
#include "support/program.h"
#include "support/temp_files.h"
#include "support/test_data.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <functional>
#include <set>
#include <string>

namespace lumivera {
namespace {

using nlohmann::json;
using test::run_program;
using test::TempDir;

// Drives the program's build, check, inspect, classes and schema commands through run_program, on
// JSON descriptions written into a temporary folder. forms_description makes a small document
// around the PNG logo below and one Image effect, and each test changes that JSON through a
// callback. forms_build writes the result as desc.json and builds it. Tests judge the exit code,
// the stderr lines that forms_lines splits out, and byte-for-byte equality of built documents.
// forms_build always overwrites desc.json, so after any build it holds the last description built;
// CheckAnswersWithTheWarnings relies on that.
const std::string kFormsLogo = test::kShowcaseDir + "/pictures/logo.png";

// A stored 3D scene of one square and no camera, as inspect --extract writes scene files.
void write_cameraless_scene(const std::string& path)
{
    // The root holds one mesh node and no camera node; a scene without a camera is what makes the
    // "a model without camera" case below warn.
    test::StoredScene scene;
    test::StoredNode square;
    square.object_index = 0;
    square.object_type = SceneObjectC::kMesh;
    scene.root.children = {square};
    test::StoredObject mesh;
    mesh.batches = {test::square(1.0f, 0.0f, false)};
    scene.objects = {mesh};
    const std::vector<uint8_t> bytes = test::SceneBytes(scene, 6).bytes();
    // The scene chunk sits inside an outer chunk 0x10, so the two end_chunk calls close the inner
    // chunk first and then the outer one.
    ChunkWriterC writer;
    ASSERT_EQ(writer.open(path.c_str(), kDocumentMagic), kOk);
    writer.begin_chunk(0x10, 1);
    writer.begin_chunk(AseImporterC::kSceneChunk, 6);
    writer.write(bytes.data(), bytes.size());
    writer.end_chunk();
    writer.end_chunk();
    writer.close();
    ASSERT_EQ(writer.get_error(), kOk);
}

// One layer "l" with one Image effect whose "Attributes" are `attributes`; `edit` changes the rest.
json forms_description(const json& attributes, const std::function<void(json&)>& edit = {})
{
    // Leaves out devices, segments, length and tempo so the program's defaults apply;
    // SecondsBeatsNamesAndDefaultsBuildTheExplicitDocument spells those defaults out and shows
    // they build the same bytes.
    json description = {
        {"files", {{{"class_name", "PNG Image"}, {"name", "logo"}, {"pictures", {{{"path", kFormsLogo}}}}}}},
        {"composition",
         {{"layers",
           {{{"name", "l"},
             {"effects",
              {{{"class_name", "Image"}, {"groups", {{{"name", "Attributes"}, {"parameters", attributes}}}}}}}}}}}}};
    // edit runs after the whole document is built, so it can replace any part of it; an empty
    // std::function is skipped.
    if (edit) edit(description);
    return description;
}

// Keeps only complete lines: text after the last '\n' is dropped, and empty text gives no lines;
// "a\nb" gives just {"a"}.
std::vector<std::string> forms_lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// Always writes desc.json, replacing the last description, and builds it to `output` inside `dir`;
// dump(1) indents by one space.
test::Outcome forms_build(const TempDir& dir, const json& description, const std::string& output = "out.dmo")
{
    std::ofstream(dir.file("desc.json")) << description.dump(1);
    return run_program("build " + dir.file("desc.json") + " -o " + dir.file(output), dir);
}

// Each case expects exactly one line on stderr, or none. Exit 0 means the document was built with
// a warning, and exit 1 means it was refused. The times in the messages are ticks at the default
// 120 beats a minute, where a second is 2048 ticks and the default length of 20480 ticks is 10 s.
TEST(DescriptionForms, NewcomerMistakesAreOneLineEach)
{
    TempDir dir;
    // box.l3d is the camera-less model for the engine cases, and noise.mp3 is the soundtrack that
    // is not an MP3.
    write_cameraless_scene(dir.file("box.l3d"));
    std::ofstream(dir.file("noise.mp3")) << "not an mp3 at all";
    const json layer0 = "layer 0 \"l\"";
    // The location prefix that warnings about the one Image effect start with.
    const std::string effect = "layer 0 \"l\", effect 0 \"Image\"";
    // Returns an edit, not a description. The edit adds a 3D Scene named "box" as file 1, after
    // the logo at 0, and replaces the layer's effects with a Simple Engine whose Model names
    // `model`. The inner lambda captures `model` by value so it outlives the call.
    const auto engine = [](const json& model) {
        return [model](json& d) {
            d["files"].push_back({{"class_name", "3D Scene"}, {"name", "box"}, {"path", "box.l3d"}});
            d["composition"]["layers"][0]["effects"] = {
                {{"class_name", "Simple Engine"},
                 {"groups", {{{"name", "Attributes"}, {"parameters", {{{"name", "Model"}, {"file", model}}}}}}}}};
        };
    };
    struct Case {
        std::string what;
        json description;
        int code;
        // The line is compared whole for warnings and as a substring for refusals.
        std::string line;  // what the one line on stderr holds; empty: no line at all
    };
    // Worked numbers: the key at "1s" is reported at 2048 ticks; "30s" is 61440 ticks, past the
    // 20480-tick length; "20s" is 40960.
    const Case cases[] = {
        {"opacity above its range", forms_description({{{"name", "Opacity"}, {"value", 2.0}}}), 0,
         "lumivera build: warning: " + effect + ", \"Opacity\": value 2 is outside its range [0, 1]"},
        {"band past the last", forms_description({{{"name", "Band"}, {"value", 9}}}), 0,
         "lumivera build: warning: " + effect + ", \"Band\": value 9 is outside its range [0, 7]"},
        {"a key out of range",
         forms_description({{{"name", "Opacity"}, {"controller", {{"keys", {{{"time", "1s"}, {"values", {5}}}}}}}}}), 0,
         "lumivera build: warning: " + effect + ", \"Opacity\": key at 2048: 5 is outside its range [0, 1]"},
        {"band amount without the spectrum", forms_description({{{"name", "Band Amount"}, {"value", 0.5}}}), 0,
         "lumivera build: warning: " + effect +
             ", \"Band Amount\": follows the music only with the \"Audio Spectrum\" device, which the document does "
             "not have"},
        {"band amount with the spectrum",
         forms_description(
             {{{"name", "Band Amount"}, {"value", 0.5}}},
             [](json& d) {
                 // With the spectrum device present, Band Amount has nothing to warn about, so
                 // stderr must be empty.
                 d["devices"] = {{{"class_name", "Gl Device Driver"}}, {{"class_name", "Audio Spectrum"}}};
             }),
         0, ""},
        {"a layer never active",
         forms_description(json::array(),
                           [](json& d) {
                               // A segment list with no keys gives the layer no segment at all.
                               d["composition"]["layers"][0]["segments"] = {{"keys", json::array()}};
                           }),
         0, "lumivera build: warning: layer 0 \"l\": never active: it has no segment"},
        {"an effect active after the end",
         forms_description(json::array(),
                           [](json& d) {
                               // One segment from 61440 to 63488 ticks, which lies wholly after
                               // the composition's 20480 ticks.
                               d["composition"]["layers"][0]["effects"][0]["segments"] = {
                                   {"keys", {{{"time", "30s"}}, {{"time", "31s"}}}}};
                           }),
         0,
         "lumivera build: warning: " + effect +
             ": never active: none of its segments falls within the composition's 20480 ticks"},
        {"an odd number of segment keys",
         forms_description(json::array(),
                           [](json& d) {
                               // Keys pair up as start and end, so 0 to "2s" is one segment and
                               // the third key at "4s" has no partner.
                               d["composition"]["layers"][0]["segments"] = {
                                   {"keys", {{{"time", 0}}, {{"time", "2s"}}, {{"time", "4s"}}}}};
                           }),
         0, "lumivera build: warning: layer 0 \"l\": 3 segment keys: the last one starts no segment"},
        {"a marker past the end",
         forms_description(json::array(),
                           [](json& d) {
                               // "20s" is 40960 ticks, twice the default length.
                               d["composition"]["markers"] = {{{"key", "20s"}, {"name", "late"}}};
                           }),
         0, "lumivera build: warning: marker \"late\": 40960 is at or past the end (20480 ticks)"},
        {"a picture as the engine's model", forms_description(json::array(), engine("logo")), 0,
         "lumivera build: warning: layer 0 \"l\", effect 0 \"Simple Engine\", \"Model\": refers to file 0 \"logo\" "
         "(PNG Image), a kind of entry it does not take, so it shows nothing (entries it takes: 1)"},
        {"a model without camera", forms_description(json::array(), engine("box")), 0,
         "lumivera build: warning: layer 0 \"l\", effect 0 \"Simple Engine\": the model file 1 \"box\" (3D Scene) has "
         "no camera, so the engine draws nothing"},
        {"no GL device", forms_description(json::array(), [](json& d) { d["devices"] = json::array(); }), 0,
         "lumivera build: warning: " + effect +
             ": needs the device \"Gl Device Driver\", which the document does not have"},
        {"opacity in the wrong group",
         forms_description(json::array(),
                           [](json& d) {
                               // Opacity placed in "Transform" instead of "Attributes" is refused,
                               // and the message names the right group.
                               d["composition"]["layers"][0]["effects"][0]["groups"] = {
                                   {{"name", "Transform"}, {"parameters", {{{"name", "Opacity"}, {"value", 1}}}}}};
                           }),
         1, "groups[0].parameters[0].name: no parameter of this name; \"Opacity\" is in group \"Attributes\""},
        {"a misspelt parameter", forms_description({{{"name", "Opacty"}, {"value", 1}}}), 1,
         "parameters[0].name: no parameter of this name; did you mean \"Opacity\"? (Image, Scale, Offset, Wrap,"},
        {"a misspelt class",
         forms_description(json::array(),
                           [](json& d) { d["composition"]["layers"][0]["effects"][0]["class_name"] = "Imag"; }),
         1,
         "effects[0].class_name: no registered class of this name; did you mean \"Image\"? (Image, Simple Engine, "
         "Simple Spline, Scene Effect)"},
        {"a length in minutes", forms_description(json::array(), [](json& d) { d["composition"]["length"] = "1m"; }), 1,
         "composition.length: expected ticks (an integer), seconds such as \"4s\" or beats such as \"2b\", not \"1m\""},
        {"an unknown interpolation",
         forms_description(
             {{{"name", "Opacity"},
               {"controller", {{"keys", {{{"time", 0}, {"values", {1}}, {"interpolation", "cubic"}}}}}}}}),
         1, "keys[0].interpolation: expected \"hold\", \"linear\" or \"tcb\""},
        {"a missing soundtrack", forms_description(json::array(), [](json& d) { d["soundtrack"] = "none.mp3"; }), 1,
         "soundtrack: " + dir.file("none.mp3")},
        {"a soundtrack that is no MP3",
         forms_description(json::array(), [](json& d) { d["soundtrack"] = "noise.mp3"; }), 1, "soundtrack: "},
        {"a picture path cut short by a NUL",
         forms_description(
             json::array(),
             [](json& d) { d["files"][0]["pictures"][0]["path"] = kFormsLogo + std::string("\0.txt", 5); }),
         1, "files[0].pictures[0].path: a path that holds a NUL character"},
        {"a negative width", forms_description(json::array(), [](json& d) { d["composition"]["width"] = -640; }), 0,
         "lumivera build: warning: composition: a picture of -640 x 480 pixels has no area; nothing shows"},
        {"no tempo", forms_description(json::array(), [](json& d) { d["composition"]["beats_per_minute"] = 0; }), 0,
         "lumivera build: warning: composition: a tempo of 0 beats a minute and 4 divisions a beat stops the music "
         "clock: the demo stands still when it plays"},
        {"a negative length", forms_description(json::array(), [](json& d) { d["composition"]["length"] = -1; }), 0,
         "lumivera build: warning: composition: a length of -1 ticks: the demo ends as soon as it starts"},
    };
    // SCOPED_TRACE adds the case's `what` to any failure inside this iteration.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const test::Outcome run = forms_build(dir, c.description);
        EXPECT_EQ(run.code, c.code) << run.err;
        const std::vector<std::string> lines = forms_lines(run.err);
        if (c.line.empty()) {
            EXPECT_TRUE(lines.empty()) << run.err;
            continue;
        }
        // ASSERT ends this test at the first wrong line count, because lines[0] below needs
        // exactly one line.
        ASSERT_EQ(lines.size(), 1u) << run.err;
        // Warnings are matched whole. Refusals are only searched for their text, because a refusal
        // line carries the program name and the description's path before it, and some messages go
        // on past the expected part.
        if (c.code == 0)
            EXPECT_EQ(lines[0], c.line);
        else
            EXPECT_NE(lines[0].find(c.line), std::string::npos) << lines[0];
    }
}

// JSON keeps the last of two members of one name; a description that gives one twice is refused
// rather than built from whichever came last.
TEST(DescriptionForms, AMemberGivenTwiceIsRefusedByItsPath)
{
    TempDir dir;
    // Written as raw text because an nlohmann::json object cannot hold two members of one name;
    // the duplicate "path" has to reach the program as written.
    std::ofstream(dir.file("desc.json")) << R"({"files": [{"class_name": "PNG Image", "pictures": [{"path": ")" +
                                                kFormsLogo +
                                                R"(", "path": "other.png"}]}], "composition": {"layers": []}})";
    const test::Outcome run = run_program("build " + dir.file("desc.json") + " -o " + dir.file("out.dmo"), dir);
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err, "lumivera build: " + dir.file("desc.json") +
                           ": files[0].pictures[0].path: given twice in one object; give it once\n");
    // A refused description leaves no output document behind.
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.dmo")));
}

TEST(DescriptionForms, SecondsBeatsNamesAndDefaultsBuildTheExplicitDocument)
{
    TempDir dir;
    // At 100 beats a minute and 4 divisions a second is 1706.67 ticks and a beat 1024.
    const json written =
        forms_description({{{"name", "Image"}, {"file", "logo"}},
                           {{"name", "Opacity"},
                            {"controller",
                             {{"keys",
                               {{{"time", "1s"}, {"values", {0}}, {"interpolation", "linear"}},
                                {{"time", "2b"}, {"values", {1}}, {"interpolation", "hold"}, {"easing", "in"}}}}}}}},
                          [](json& d) {
                              d["composition"]["beats_per_minute"] = 100;
                              // 12 seconds at 1706.67 ticks a second is 20480 ticks, the explicit
                              // length below.
                              d["composition"]["length"] = "12s";
                              // "2b" is two beats of 1024 ticks, so the marker lands at 2048, as
                              // in the explicit form.
                              d["composition"]["markers"] = {{{"key", "2b"}, {"name", "drop"}}};
                          });
    // One segment covering 0 to 20480 at offset 0; the explicit form gives it to both the layer
    // and the effect, which is what the written form gets by default.
    const json whole = {{"offset", 0}, {"keys", {{{"time", 0}}, {{"time", 20480}}}}};
    // The explicit spelling of `written`. The file is referred to by index 0, not by name. "1s"
    // becomes 1707 (1706.67 rounded), and "2b" becomes 2048. The interpolation "linear" becomes
    // key flags 2, "hold" becomes 8, and easing "in" becomes ease_in 1.0. Opacity carries the
    // flags 0x780 that the written form gets.
    const json explicit_form =
        forms_description({{{"name", "Image"}, {"file", 0}},
                           {{"name", "Opacity"},
                            {"flags", 0x780},
                            {"controller",
                             {{"keys",
                               {{{"time", 1707}, {"values", {0}}, {"flags", 2}},
                                {{"time", 2048}, {"values", {1}}, {"flags", 8}, {"ease_in", 1.0}}}}}}}},
                          [&whole](json& d) {
                              d["devices"] = {{{"name", "Gl Device Driver"}}};
                              d["composition"]["beats_per_minute"] = 100;
                              d["composition"]["length"] = 20480;
                              d["composition"]["markers"] = {{{"key", 2048}, {"name", "drop"}}};
                              d["composition"]["layers"][0]["segments"] = whole;
                              d["composition"]["layers"][0]["effects"][0]["segments"] = whole;
                          });
    ASSERT_EQ(forms_build(dir, written, "written.dmo").code, 0);
    ASSERT_EQ(forms_build(dir, explicit_form, "explicit.dmo").code, 0);
    // Checked non-empty so two builds that both produced nothing cannot pass as equal.
    const std::vector<uint8_t> bytes = test::read_bytes(dir.file("written.dmo"));
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes, test::read_bytes(dir.file("explicit.dmo")));

    // What inspect prints of it builds it again, byte for byte.
    const test::Outcome inspected =
        run_program("inspect --json " + dir.file("written.dmo") + " --extract " + dir.file("assets"), dir);
    ASSERT_EQ(inspected.code, 0) << inspected.err;
    // The JSON from inspect, with assets extracted beside it, is fed straight back to build.
    const test::Outcome rebuilt = forms_build(dir, json::parse(inspected.out), "rebuilt.dmo");
    ASSERT_EQ(rebuilt.code, 0) << rebuilt.err;
    EXPECT_EQ(test::read_bytes(dir.file("rebuilt.dmo")), bytes);
    // inspect lists every group and parameter, so Opacity appears as parameter 6 of group 1 there,
    // not as parameter 1 of group 0 as in the description.
    EXPECT_EQ(
        json::parse(inspected.out)["composition"]["layers"][0]["effects"][0]["groups"][1]["parameters"][6]["flags"],
        0x780);

    // An explicit "flags" keeps the animated bit off; "animated" sets only that bit.
    json unanimated = explicit_form;
    // 0x680 is 0x780 with the 0x100 bit cleared; the build keeps that explicit value, so the bytes
    // differ.
    unanimated["composition"]["layers"][0]["effects"][0]["groups"][0]["parameters"][1]["flags"] = 0x680;
    ASSERT_EQ(forms_build(dir, unanimated, "flags.dmo").code, 0);
    EXPECT_NE(test::read_bytes(dir.file("flags.dmo")), bytes);
    // "animated" on top of flags 0x680 sets the 0x100 bit back, giving 0x780 and the original
    // bytes.
    unanimated["composition"]["layers"][0]["effects"][0]["groups"][0]["parameters"][1]["animated"] = true;
    ASSERT_EQ(forms_build(dir, unanimated, "animated.dmo").code, 0);
    EXPECT_EQ(test::read_bytes(dir.file("animated.dmo")), bytes);
}

TEST(DescriptionForms, TheSoundtrackGoesBesideTheDocument)
{
    TempDir dir;
    // The soundtrack is given relative to the description, and the copy is named after the
    // document with .mp3 (demo.dmo gives demo.mp3).
    std::filesystem::copy_file(test::kToneMp3, dir.file("music.mp3"));
    const json described = forms_description(json::array(), [](json& d) { d["soundtrack"] = "music.mp3"; });
    const test::Outcome run = forms_build(dir, described, "demo.dmo");
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(test::read_bytes(dir.file("demo.mp3")), test::read_bytes(test::kToneMp3.string()));
    // Playback reports the soundtrack it found beside the document on stderr.
    const test::Outcome played = run_program("inspect " + dir.file("demo.dmo") + " --bands --csv", dir);
    EXPECT_EQ(played.code, 0) << played.err;
    EXPECT_NE(played.err.find("soundtrack " + dir.file("demo.mp3")), std::string::npos) << played.err;

    // An output the soundtrack's copy would land on, or one that is the soundtrack, is refused
    // before anything is written; so is an empty name.
    const std::vector<uint8_t> music = test::read_bytes(dir.file("music.mp3"));
    const struct {
        std::string output;
        std::string says;
    } clashes[] = {
        {dir.file("out.mp3"), "lumivera build: " + dir.file("out.mp3") +
                                  ": the soundtrack is copied to this name beside the document; give the document a "
                                  "name that does not end in .mp3 (such as " +
                                  dir.file("out.dmo") + ")\n"},
        {dir.file("music.mp3"), "lumivera build: " + dir.file("music.mp3") + ": the soundtrack is copied"},
        {"''", "lumivera build: -o: an empty name; name the document to write (such as demo.dmo)\n"},
    };
    // Each clash uses the desc.json left by the build above and must exit 2 before writing
    // anything.
    for (const auto& clash : clashes) {
        SCOPED_TRACE(clash.output);
        const test::Outcome refused = run_program("build " + dir.file("desc.json") + " -o " + clash.output, dir);
        EXPECT_EQ(refused.code, 2);
        EXPECT_EQ(refused.err.substr(0, clash.says.size()), clash.says);
        // Checked for every clash, not only the first, since any of them could have written the
        // copy.
        EXPECT_FALSE(std::filesystem::exists(dir.file("out.mp3")));
        EXPECT_EQ(test::read_bytes(dir.file("music.mp3")), music);
    }
}

// A long animation, as a script or a converter writes one: keys out of order, each with its
// values. Building sorts them once, so 200,000 keys build as fast as they load.
TEST(DescriptionForms, TwoHundredThousandKeysBuildSorted)
{
    // Keys are pushed from the last time down to 0, so they arrive fully reversed: key i sits at
    // i*4 ticks with the value (i % 100) / 100.
    TempDir dir;
    constexpr int kKeys = 200000;
    json keys = json::array();
    for (int i = kKeys - 1; i >= 0; --i)
        keys.push_back({{"time", i * 4}, {"values", {float(i % 100) / 100.0f}}, {"interpolation", "linear"}});
    const json described = forms_description({{{"name", "Opacity"}, {"controller", {{"keys", keys}}}}},
                                             [](json& d) { d["composition"]["length"] = kKeys * 4; });
    const test::Outcome built = forms_build(dir, described);
    ASSERT_EQ(built.code, 0) << built.err;
    // Tick 402 falls between key 100 (time 400, value 0.00) and key 101 (time 404, value 0.01).
    const test::Outcome inspected = run_program("inspect --json " + dir.file("out.dmo") + " --at 402", dir);
    ASSERT_EQ(inspected.code, 0) << inspected.err;
    const json document = json::parse(inspected.out);
    const json* opacity = nullptr;
    // In inspect's JSON the Attributes group is group 1, so Opacity is looked up by name rather
    // than by position.
    for (const json& parameter : document["composition"]["layers"][0]["effects"][0]["groups"][1]["parameters"])
        if (parameter["name"] == "Opacity") opacity = &parameter;
    ASSERT_NE(opacity, nullptr);
    const json& stored = (*opacity)["controller"]["keys"];
    ASSERT_EQ(stored.size(), size_t(kKeys));
    // The stored keys must come out ascending, with key i at i*4; FAIL stops at the first
    // misplaced key.
    for (size_t i = 0; i < stored.size(); ++i)
        if (stored[i]["time"] != int(i) * 4) FAIL() << "key " << i << " at " << stored[i]["time"];
    // Halfway between the keys of 0.00 (time 400) and 0.01 (time 404).
    EXPECT_NEAR((*opacity)["at"][0]["value"].get<float>(), 0.005f, 1e-6f) << (*opacity)["at"];
}

TEST(DescriptionForms, CheckAnswersWithTheWarnings)
{
    TempDir dir;
    const json clean = forms_description({{{"name", "Image"}, {"file", "logo"}}});
    // "10s" is 20480 ticks, equal to the default length, so the marker counts as at or past the
    // end.
    const json faulty = forms_description({{{"name", "Opacity"}, {"value", 2}}}, [](json& d) {
        d["composition"]["markers"] = {{{"key", "10s"}, {"name", "end"}}};
    });
    const std::vector<std::string> warnings = {
        "marker \"end\": 20480 is at or past the end (20480 ticks)",
        "layer 0 \"l\", effect 0 \"Image\", \"Opacity\": value 2 is outside its range [0, 1]"};

    std::ofstream(dir.file("clean.json")) << clean.dump();
    // check also takes a description directly, not only a built document.
    test::Outcome run = run_program("check " + dir.file("clean.json"), dir);
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, dir.file("clean.json") + ": no warnings\n");

    ASSERT_EQ(forms_build(dir, faulty, "faulty.dmo").code, 0);
    // desc.json still holds `faulty` from the build just above, so the description and its built
    // document must report the same warnings in the same order.
    for (const std::string& path : {dir.file("desc.json"), dir.file("faulty.dmo")}) {
        run = run_program("check " + path, dir);
        EXPECT_EQ(run.code, 1) << path;
        // Warnings go to stdout with exit 1, and stderr stays empty.
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(forms_lines(run.out),
                  (std::vector<std::string>{path + ": " + warnings[0], path + ": " + warnings[1]}));
    }

    run = run_program("check " + dir.file("missing.dmo"), dir);
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err, "lumivera check: " + dir.file("missing.dmo") + ": no such file\n");
}

// Every "$ref" of `node` names an entry of the schema's "$defs".
void expect_refs_resolve(const json& node, const json& defs)
{
    // Walks objects and arrays recursively; scalars end the walk.
    if (node.is_object()) {
        if (node.contains("$ref")) {
            const std::string ref = node["$ref"];
            // Only local references are accepted; substr(8) drops the 8-character prefix
            // "#/$defs/" to leave the entry name. An ASSERT failure here returns only from the
            // current recursive call.
            ASSERT_EQ(ref.rfind("#/$defs/", 0), 0u) << ref;
            EXPECT_TRUE(defs.contains(ref.substr(8))) << ref;
        }
        for (const auto& [key, value] : node.items()) expect_refs_resolve(value, defs);
    } else if (node.is_array()) {
        for (const json& value : node) expect_refs_resolve(value, defs);
    }
}

TEST(DescriptionForms, ClassesAndSchemaComeFromTheRegistry)
{
    TempDir dir;
    const test::Outcome classes = run_program("classes", dir);
    ASSERT_EQ(classes.code, 0) << classes.err;
    const std::vector<std::string> lines = forms_lines(classes.out);
    // Parameter lines are indented four spaces and compared whole.
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "    Opacity: float, default 1.0, range 0.0 to 1.0, step 0.01 (id 6): a number; clamped to its "
                        "range; animatable (keys)"),
              lines.end())
        << classes.out;
    EXPECT_NE(
        std::find(lines.begin(), lines.end(),
                  "    Model: file, default none (id 4): a file entry (by position or name): 3D Scene; animatable "
                  "(keys)"),
        lines.end());
    // Class lines are those not indented: their names, up to " (". A class without a name of its
    // own names no other.
    std::vector<std::string> listed;
    // A line without " (" makes find return npos, so substr keeps the whole line as the name.
    for (const std::string& line : lines)
        if (!line.empty() && line[0] != ' ') {
            listed.push_back(line.substr(0, line.find(" (")));
            // A class listed with an empty alias would show `also ""`.
            EXPECT_EQ(line.find("also \"\""), std::string::npos) << line;
        }
    // Every class the program registers is listed once, under the name the registry gives it.
    ClassRegistryC registry;
    register_all_classes(registry);
    std::vector<std::string> registered;
    for (int i = 0; i < registry.get_class_count(); ++i)
        if (const ClassDescriptorC* descriptor = registry.get_class(i))
            registered.push_back(descriptor->get_class_name());
    std::sort(listed.begin(), listed.end());
    std::sort(registered.begin(), registered.end());
    EXPECT_EQ(listed, registered);
    // The sorted names hold no neighbours that are equal, so no class name is registered twice.
    EXPECT_EQ(std::adjacent_find(registered.begin(), registered.end()), registered.end());
    const std::set<std::string> names(listed.begin(), listed.end());

    // The name is lowercased and quoted because of its space, and it still finds Audio Spectrum.
    const test::Outcome one = run_program("classes 'audio spectrum'", dir);
    EXPECT_EQ(one.code, 0);
    EXPECT_EQ(one.out, "Audio Spectrum (device, class id [3779527544, 3574809855])\n");
    const test::Outcome unknown = run_program("classes Imgae", dir);
    // An unknown class is a usage error with exit 2, and the message starts with a suggestion;
    // rfind(..., 0) == 0 tests "starts with".
    EXPECT_EQ(unknown.code, 2);
    EXPECT_EQ(unknown.err.rfind("lumivera classes: no class is named \"Imgae\"; did you mean \"Image\"?", 0), 0u);

    const test::Outcome schema_run = run_program("schema", dir);
    ASSERT_EQ(schema_run.code, 0) << schema_run.err;
    const json schema = json::parse(schema_run.out);
    EXPECT_EQ(schema["$schema"], "https://json-schema.org/draft/2020-12/schema");
    // Every $ref in the whole schema must point at an entry of its own $defs.
    expect_refs_resolve(schema, schema["$defs"]);
    const std::string text = schema.dump();
    // Every class name from the listing must appear in the schema as a quoted string.
    for (const std::string& name : names) EXPECT_NE(text.find("\"" + name + "\""), std::string::npos) << name;
    EXPECT_NE(text.find("{\"const\":\"Opacity\"}"), std::string::npos);
}

}  // namespace
}  // namespace lumivera
