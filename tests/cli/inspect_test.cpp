/*
 * Tests inspect in-process through run_inspect and as the program through run_program. save_sample
 * builds a small Document from test classes and saves it: a folder, a file inside it, a
 * composition with a marker, one layer holding one effect, and a graphics device. The JSON,
 * outline and chunk-tree tests read that saved file back. The two inspect overloads run
 * run_inspect with a fresh test-class registry each time and collect its exit code, stdout and
 * stderr. The other tests damage saved bytes or hand-build chunk headers to check parse_chunk_tree
 * and the failure reports.
 */
#include "authoring/chunk_tree.h"
#include "authoring/document_json.h"
#include "cli/inspect.h"
#include "core/class_registry.h"
#include "core/device_context.h"
#include "support/program.h"
#include "support/temp_files.h"
#include "support/test_classes.h"
#include "timeline/composition.h"
#include "timeline/document.h"
#include "timeline/file_handle.h"
#include "timeline/file_list.h"
#include "timeline/layer.h"
#include "timeline/time_segment_list.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>

namespace lumivera {
namespace {

using test::TempDir;

void save_sample(const std::string& path)
{
    ClassRegistryC registry;
    test::register_test_classes(registry);
    Document document(registry);
    // The folder name holds the byte 0xE9, which the JSON test expects back as UTF-8.
    document.get_file_list().add_folder("f\xe9lder", nullptr);
    auto* importable = new test::TestImportableC();
    importable->set_file_name("a.png");
    // The file is placed under entry 0, the folder just added.
    document.get_file_list().add_file(importable, nullptr)->set_parent_index(0);
    CompositionC& composition = document.get_composition();
    composition.set_name("demo");
    composition.set_background_colour(0.1f, 0.2f, 1.0f / 3.0f, 1.0f);
    // Stored as key 512, value 3, name "drop", as the JSON and outline tests expect.
    composition.add_marker(512, "drop", 3);
    auto* layer = new LayerC();
    layer->set_name("back");
    // Keys 0 and 4096 form one segment, shown as [0, 4096).
    layer->get_time_segments()->add_key(0);
    layer->get_time_segments()->add_key(4096);
    auto* effect = new test::TestEffectC();
    effect->set_name("fx");
    // The effect's segment is [10, 20), separate from the layer's.
    effect->get_time_segments()->add_key(10);
    effect->get_time_segments()->add_key(20);
    layer->add_effect(effect);
    composition.add_layer(layer);
    document.get_device_context().add(new test::TestGraphicsDeviceC());
    ASSERT_EQ(document.save(path), kOk);
}

using test::Outcome;
using test::run_program;

// Declared first so the path-and-flag overload below can call it.
Outcome inspect(const InspectOptions& options);

// The document at `path`, as JSON or as the outline.
Outcome inspect(const std::string& path, bool json)
{
    InspectOptions options;
    options.path = path;
    options.json = json;
    return inspect(options);
}

Outcome inspect(const InspectOptions& options)
{
    // A fresh registry each call, so runs share no class state.
    ClassRegistryC registry;
    test::register_test_classes(registry);
    std::ostringstream out, err;
    const int code = run_inspect(options, registry, out, err);
    return {code, out.str(), err.str()};
}

TEST(Inspect, JsonHoldsEveryObject)
{
    TempDir dir;
    const std::string path = dir.file("sample.dmo");
    save_sample(path);
    const Outcome run = inspect(path, true);
    ASSERT_EQ(run.code, 0) << run.err;
    const nlohmann::json json = nlohmann::json::parse(run.out);
    ASSERT_EQ(json["files"].size(), 2u);
    EXPECT_EQ(json["files"][0]["folder"], true);
    EXPECT_EQ(json["files"][0]["name"], "f\xc3\xa9lder");  // the 8-bit name as Latin-1
    EXPECT_TRUE(json["files"][0]["class_id"].is_null());
    EXPECT_EQ(json["files"][1]["class_id"], nlohmann::json::array({0x7e570002, 1}));
    EXPECT_EQ(json["files"][1]["class_name"], "Test Importable");
    EXPECT_EQ(json["files"][1]["parent_index"], 0);
    EXPECT_EQ(json["devices"][0]["class_id"], nlohmann::json::array({0, 0x2710}));
    const auto& composition = json["composition"];
    EXPECT_EQ(composition["name"], "demo");
    // Neither length nor tempo is set in save_sample, so these are the defaults that the document
    // saves.
    EXPECT_EQ(composition["length"], 20480);
    EXPECT_EQ(composition["beats_per_minute"], 120);
    EXPECT_EQ(composition["markers"][0], (nlohmann::json{{"key", 512}, {"value", 3}, {"name", "drop"}}));
    const float third = 1.0f / 3.0f;
    EXPECT_EQ(composition["background_colour"][2].get<float>(), third);
    EXPECT_EQ(composition["background_colour"][0].get<double>(), 0.1);  // shortest form, not 0.100000001
    const auto& layer = composition["layers"][0];
    EXPECT_EQ(layer["name"], "back");
    EXPECT_EQ(layer["aux_value"], 20);
    EXPECT_EQ(layer["segments"]["keys"][1]["time"], 4096);
    EXPECT_EQ(layer["effects"][0]["name"], "fx");
    EXPECT_EQ(layer["effects"][0]["flags"], 0x24);
    EXPECT_EQ(layer["effects"][0]["segments"]["keys"].size(), 2u);
}

TEST(Inspect, OutlineNamesEveryPart)
{
    TempDir dir;
    const std::string path = dir.file("sample.dmo");
    save_sample(path);
    const Outcome run = inspect(path, false);
    ASSERT_EQ(run.code, 0) << run.err;
    for (const char* expected : {"Files (2):", "[1] Test Importable (0x7e570002, 0x00000001) \"a.png\", parent 0",
                                 "Devices (1):", "Composition \"demo\": 640 x 480, length 20480 ticks (10 s)",
                                 "512 \"drop\", value 3", "[0] \"back\", aux value 20, segments offset 0, [0, 4096)",
                                 "[0] Test Effect \"fx\", flags 0x24, segments offset 0, [10, 20)"})
        EXPECT_NE(run.out.find(expected), std::string::npos) << expected << "\n" << run.out;
}

TEST(Inspect, FailedLoadPrintsItsReportAndNothingElse)
{
    TempDir dir;
    const std::string path = dir.file("broken.dmo");
    save_sample(path);
    auto bytes = test::read_bytes(path);
    // One extra zero byte after a valid document is enough to make loading fail.
    bytes.push_back(0);
    test::write_bytes(path, bytes);
    const Outcome run = inspect(path, true);
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.out.empty());
    EXPECT_EQ(run.err.rfind("lumivera inspect: " + path + ": loading failed", 0), 0u) << run.err;
    // Exactly one line: the failure report, with nothing else.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
}

TEST(Inspect, ChunkTreeShowsNesting)
{
    TempDir dir;
    const std::string path = dir.file("sample.dmo");
    save_sample(path);
    const ChunkTree tree = parse_chunk_tree(test::read_bytes(path));
    ASSERT_TRUE(tree.magic_ok);
    EXPECT_EQ(tree.trailing_bytes, 0u);
    // Text, two file entries, the composition, the device.
    ASSERT_EQ(tree.chunks.size(), 5u);
    const ChunkNode& composition = tree.chunks[3];
    EXPECT_EQ(composition.id, 0x2000u);
    EXPECT_EQ(composition.field_bytes, 0u);
    ASSERT_GE(composition.children.size(), 4u);  // settings, aux, background, layer, marker
    // Index 3 among the composition's children, after settings, aux and background.
    const ChunkNode& layer = composition.children[3];
    EXPECT_EQ(layer.id, 0x2000u);
    ASSERT_EQ(layer.children.size(), 2u);
    EXPECT_EQ(layer.children[0].field_bytes, 2u + 4u + 4u);    // name "back", aux value
    EXPECT_EQ(layer.children[0].children.size(), 3u);          // offset and two keys
    EXPECT_EQ(tree.chunks[1].field_bytes, 4u + 4u + 2u + 6u);  // folder entry: flags, parent, name
}

TEST(Inspect, ChunkTreeOfDamagedFiles)
{
    // Magic followed by one 12-byte chunk header, written in host byte order, whose third word
    // claims 100 bytes that are not there.
    std::vector<uint8_t> bytes(kDocumentMagic.begin(), kDocumentMagic.end());
    const uint32_t header[3] = {0x2000, 1, 100};  // runs past the end
    const auto* raw = reinterpret_cast<const uint8_t*>(header);
    bytes.insert(bytes.end(), raw, raw + sizeof header);
    ChunkTree tree = parse_chunk_tree(bytes);
    ASSERT_EQ(tree.chunks.size(), 1u);
    EXPECT_TRUE(tree.chunks[0].truncated);
    // Magic plus 5 bytes is too short for a 12-byte header, so those bytes count as trailing, not
    // as a chunk.
    bytes.resize(kDocumentMagic.size() + 5);
    tree = parse_chunk_tree(bytes);
    EXPECT_TRUE(tree.chunks.empty());
    EXPECT_EQ(tree.trailing_bytes, 5u);
    // One byte cannot hold the magic.
    EXPECT_FALSE(parse_chunk_tree(std::vector<uint8_t>{'T'}).magic_ok);
}

TEST(Inspect, ProgramReportsFailuresOnStderr)
{
    TempDir dir;
    const std::string wrong = dir.file("wrong.dmo");
    // 20 bytes of 'x': enough bytes for a file, but not the right magic.
    test::write_bytes(wrong, std::vector<uint8_t>(20, 'x'));
    struct Case {
        std::string arguments;
        std::string stderr_text;
    };
    const Case cases[] = {
        {"inspect --json " + dir.file("missing.dmo"),
         "lumivera inspect: " + dir.file("missing.dmo") + ": no such file"},
        {"inspect --json " + wrong, "lumivera inspect: " + wrong + ": File is in wrong format."},
        {"inspect --chunks " + wrong, "wrong magic"},
    };
    // Each failure exits 1, prints nothing on stdout and names the problem on stderr.
    for (const Case& c : cases) {
        const Outcome run = run_program(c.arguments, dir);
        EXPECT_EQ(run.code, 1) << c.arguments;
        EXPECT_TRUE(run.out.empty()) << c.arguments;
        EXPECT_NE(run.err.find(c.stderr_text), std::string::npos) << c.arguments << ": " << run.err;
    }
}

TEST(Inspect, ProgramPrintsTheChunkTree)
{
    TempDir dir;
    const std::string path = dir.file("sample.dmo");
    save_sample(path);
    const Outcome run = run_program("inspect --chunks " + path, dir);
    EXPECT_EQ(run.code, 0) << run.err;
    // A top-level chunk 0x2000 and, indented two spaces, a nested chunk 0x1000 with version 2.
    EXPECT_NE(run.out.find("0x2000 v0x1 size"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\n  0x1000 v0x2"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace lumivera
