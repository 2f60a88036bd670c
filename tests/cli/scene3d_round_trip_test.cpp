// 3D scenes through the command line: build from a scene file, inspect's outline and JSON,
// --extract, and a rebuild from what inspect printed.
#include "docfile/chunk_writer.h"
#include "plugins/image/png_image.h"
#include "plugins/scene3d/ase_importer.h"
#include "scene3d/scene_bytes.h"
#include "support/program.h"
#include "support/temp_files.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <string>

namespace lumivera {
namespace {

using nlohmann::json;
using test::run_program;
using test::TempDir;

// A scene file as --extract writes it, in format `version`: a square mesh (textured by file 0)
// under a node with position keys, and a camera that targets it.
void write_scene_file(const std::string& path, int32_t version)
{
    // The stored scene has two root children: node 0 carries mesh object 0 with position keys at 0
    // and 4800, and node 1 carries camera object 1 placed at z 4. The later checks read these same
    // values back out of inspect's JSON.
    test::StoredScene scene;
    test::StoredNode square;
    square.object_index = 0;
    square.object_type = SceneObjectC::kMesh;
    square.position_keys = {{0, {0, 0, 0}}, {4800, {0, 1, 0}}};
    test::StoredNode eye;
    eye.object_index = 1;
    eye.object_type = SceneObjectC::kCamera;
    eye.position = {0, 0, 4};
    scene.root.children = {square, eye};
    // Texture file 0 is the first entry of the description written by write_description, the PNG
    // file; the outline check expects exactly 1 texture.
    scene.texture_files = {0};
    test::StoredObject mesh;
    mesh.batches = {test::square(1.0f, 0.0f, true, 0)};
    test::StoredObject camera;
    camera.type = SceneObjectC::kCamera;
    camera.target = 1;
    scene.objects = {mesh, camera};
    // The bytes are serialised in the requested format version. After the build, the document's
    // outline reports format 6 for both versions the test uses.
    const std::vector<uint8_t> bytes = test::SceneBytes(scene, version).bytes();
    ChunkWriterC writer;
    // An ASSERT_* in a void helper returns only from this helper; the failure is still recorded
    // against the running test.
    ASSERT_EQ(writer.open(path.c_str(), kDocumentMagic), kOk);
    // The chunks nest: the scene chunk, tagged with the format version, sits inside the outer
    // chunk. The two end_chunk calls close them innermost first.
    writer.begin_chunk(0x10, 1);
    writer.begin_chunk(AseImporterC::kSceneChunk, uint32_t(version));
    writer.write(bytes.data(), bytes.size());
    writer.end_chunk();
    writer.end_chunk();
    writer.close();
    // The error is read after close(), so a failure while writing or closing the chunks is caught
    // here too.
    ASSERT_EQ(writer.get_error(), kOk);
}

// Writes scene.json with file entry 0 as the PNG picture and entry 1 as the 3D scene at
// scene_path. Its 2048-tick composition has a Simple Engine effect whose Model parameter names
// file 1. The path is the same on every call, so repeated calls in one directory overwrite it.
std::string write_description(const TempDir& dir, const std::string& scene_path)
{
    const std::string path = dir.file("scene.json");
    std::ofstream(path) << R"({
  "files": [{"class_name": "PNG Image", "name": "grey", "pictures": [{"path": ")"
                        << LUMIVERA_TEST_DATA << R"(/../../examples/showcase/pictures/bloom_0.png"}]},
            {"class_name": "3D Scene", "name": "square", "path": ")"
                        << scene_path << R"("}],
  "devices": [{"name": "Gl Device Driver"}],
  "composition": {
    "width": 320, "height": 200, "length": 2048,
    "layers": [{"name": "3d", "segments": {"offset": 0, "keys": [{"time": 0}, {"time": 2048}]},
      "effects": [{"class_name": "Simple Engine", "name": "engine",
        "segments": {"offset": 0, "keys": [{"time": 0}, {"time": 2048}]},
        "groups": [{"name": "Transform", "parameters": [{"name": "Position", "value": [160.0, 100.0]}]},
                   {"name": "Attributes", "parameters": [{"name": "Model", "file": 1}]}]}]}]
  }
})";
    return path;
}

// Drops what names files on disk, which a round trip is free to change.
json without_paths(json j)
{
    // Both the entry's own path and every picture path are removed. The json is taken by value, so
    // the caller's copy keeps its paths.
    for (json& file : j["files"]) {
        file.erase("path");
        if (file.contains("pictures"))
            for (json& picture : file["pictures"]) picture.erase("path");
    }
    return j;
}

TEST(Scene3DCommandLine, SceneSurvivesInspectExtractAndBuild)
{
    // The whole round trip runs once from an older format (3) and once from the newest (6). Each
    // pass gets a fresh TempDir.
    for (int32_t version : {3, 6}) {
        SCOPED_TRACE("format " + std::to_string(version));
        TempDir dir;
        write_scene_file(dir.file("square.l3d"), version);
        const std::string first = dir.file("first.dmo");
        // The description names the scene by the absolute path from dir.file.
        const auto built = run_program("build " + write_description(dir, dir.file("square.l3d")) + " -o " + first, dir);
        ASSERT_EQ(built.code, 0) << built.err;

        const auto outline = run_program("inspect " + first, dir);
        ASSERT_EQ(outline.code, 0) << outline.err;
        // The document stores scenes in the newest format.
        EXPECT_NE(outline.out.find(
                      "scene format 6: 3 nodes, 1 meshes, 1 batches, 6 vertices, 1 cameras, 0 lights, 1 textures"),
                  std::string::npos)
            << outline.out;

        // The printed JSON becomes the next build's description, so any files it names must be
        // readable after the extract.
        const auto printed = run_program("inspect " + first + " --json --extract " + dir.file("assets"), dir);
        ASSERT_EQ(printed.code, 0) << printed.err;
        const json described = json::parse(printed.out);
        const json& scene = described["files"][1]["scene"];
        EXPECT_EQ(scene["textures"], json::array({0}));
        // A position key prints as [time, x, y, z]; this is the second key, at 4800 and (0, 1, 0).
        EXPECT_EQ(scene["root"]["children"][0]["position_keys"][1], json::array({4800, 0.0, 1.0, 0.0}));
        EXPECT_EQ(scene["objects"][1]["target"], 1);
        std::ofstream(dir.file("again.json")) << printed.out;
        const std::string second = dir.file("second.dmo");
        const auto rebuilt = run_program("build " + dir.file("again.json") + " -o " + second, dir);
        ASSERT_EQ(rebuilt.code, 0) << rebuilt.err;
        const auto again = run_program("inspect " + second + " --json", dir);
        ASSERT_EQ(again.code, 0) << again.err;
        // Paths are stripped from both sides because the extract and the rebuild name different
        // files for the same content.
        json expected = without_paths(described);
        // Saved scenes take the newest format.
        expected["files"][1]["scene"]["format_version"] = 6;
        EXPECT_EQ(without_paths(json::parse(again.out)), expected);

        // Both documents draw the same frame.
        for (const std::string& document : {first, second}) {
            // Each document renders only tick 0, into a directory named after its own path, so the
            // two outputs cannot overwrite each other.
            const auto rendered =
                run_program("render " + document + " --out " + dir.file(document + ".frames") + " --at 0", dir);
            ASSERT_EQ(rendered.code, 0) << rendered.err;
        }
        // The two frames must match byte for byte, not merely look alike.
        EXPECT_EQ(test::read_bytes(dir.file(first + ".frames/frame_000000.png")),
                  test::read_bytes(dir.file(second + ".frames/frame_000000.png")));
    }
}

TEST(Scene3DCommandLine, BadSceneFilesAreRefusedWithTheirName)
{
    TempDir dir;
    // This file opens but holds 64 identical bytes that are not a scene.
    test::write_bytes(dir.file("junk.l3d"), std::vector<uint8_t>(64, 0x41));
    // One path is missing and one is unreadable as a scene. Each must make build exit with 1, name
    // the scene path in its error, and leave no output document.
    for (const std::string& scene : {dir.file("missing.l3d"), dir.file("junk.l3d")}) {
        SCOPED_TRACE(scene);
        const std::string out = dir.file("out.dmo");
        const auto built = run_program("build " + write_description(dir, scene) + " -o " + out, dir);
        EXPECT_EQ(built.code, 1);
        EXPECT_NE(built.err.find(scene), std::string::npos) << built.err;
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

}  // namespace
}  // namespace lumivera
