// lumivera build on glTF and OBJ files: the fixtures that make_fixtures.py writes are built,
// inspected and rendered through the command, as a user would.
#include "platform/png_file.h"
#include "support/program.h"
#include "support/temp_files.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace lumivera {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::TempDir;
using Rgb = std::array<int, 3>;

void replace_in_file(const std::string& path, const std::string& from, const std::string& to)
{
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << path << " holds no " << from;
    std::ofstream(path) << text.replace(at, from.size(), to);
}

constexpr Rgb kBackground{0, 0, 0};
constexpr Rgb kCyan{0, 255, 255};
constexpr Rgb kYellow{255, 255, 0};
constexpr Rgb kMagenta{255, 0, 255};

class Import3dTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string script = std::string(LUMIVERA_TEST_DATA) + "/import3d/make_fixtures.py";
        ASSERT_EQ(std::system(("python3 " + script + " " + dir_.file("")).c_str()), 0);
    }

    // A 400 x 240 document: the file entry, then `more_files`, and a Simple Engine over the whole
    // picture showing file 0.
    test::Outcome build(const json& entry, const json& more_files = json::array(), const json& effect_options = {})
    {
        json files = json::array({entry});
        for (const json& file : more_files) files.push_back(file);
        const json description = {
            {"files", files},
            {"devices", {{{"name", "Gl Device Driver"}}}},
            {"composition",
             {{"width", 400},
              {"height", 240},
              {"length", 8192},
              {"background_colour", {0, 0, 0, 1}},
              {"layers",
               {{{"segments", {{"keys", {{{"time", 0}}, {{"time", 8192}}}}}},
                 {"effects",
                  {{{"class_name", "Simple Engine"},
                    {"segments", {{"keys", {{{"time", 0}}, {{"time", 8192}}}}}},
                    {"groups",
                     {{{"name", "Transform"}, {"parameters", {{{"name", "Position"}, {"value", {200, 120}}}}}},
                      {{"name", "Attributes"}, {"parameters", {{{"name", "Model"}, {"file", 0}}}}}}}}}}}}}}}};
        json with_options = description;
        for (const auto& [key, value] : effect_options.items())
            with_options["composition"]["layers"][0]["effects"][0][key] = value;
        std::ofstream(dir_.file("demo.json")) << with_options.dump(1);
        return test::run_program("build " + dir_.file("demo.json") + " -o " + dir_.file("demo.dmo"), dir_);
    }

    json inspect()
    {
        const test::Outcome run = test::run_program("inspect --json " + dir_.file("demo.dmo"), dir_);
        EXPECT_EQ(run.code, 0) << run.err;
        return json::parse(run.out);
    }

    // The frame at `time` (seconds), top row first.
    PngPicture render(const std::string& time)
    {
        const std::string out = dir_.file("frames_" + time);
        // Leak checks stay on for build and inspect. Under LeakSanitizer, drawing a 3D scene
        // headless reports two blocks that Mesa's driver, unloaded by then, keeps at exit.
        const std::string arguments = "render " + dir_.file("demo.dmo") + " --out " + out + " --at " + time;
        const test::Outcome run = test::run_program(arguments, dir_, "ASAN_OPTIONS=detect_leaks=0");
        EXPECT_EQ(run.code, 0) << run.err;
        PngPicture frame;
        std::string error;
        EXPECT_TRUE(read_png_file(out + "/frame_000000.png", frame, error)) << error;
        return frame;
    }

    TempDir dir_;
};

Rgb pixel(const PngPicture& frame, int x, int y)
{
    const int bytes = frame.bits_per_pixel / 8;
    const size_t at = (size_t(y) * size_t(frame.width) + size_t(x)) * size_t(bytes);
    if (bytes < 3 || at + 2 >= frame.pixels.size()) return {-1, -1, -1};
    return {frame.pixels[at], frame.pixels[at + 1], frame.pixels[at + 2]};
}

void expect_colour(const PngPicture& frame, int x, int y, const Rgb& expected)
{
    const Rgb actual = pixel(frame, x, y);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(actual[size_t(c)], expected[size_t(c)], 3) << "pixel (" << x << ", " << y << ") channel " << c;
}

void walk(const json& node, const std::function<void(const json&)>& visit)
{
    visit(node);
    for (const json& child : node["children"]) walk(child, visit);
}

int count_objects(const json& scene, int type)
{
    int count = 0;
    walk(scene["root"], [&](const json& node) { count += node.value("object_type", 0) == type ? 1 : 0; });
    return count;
}

// The cube's face fills pixels 150 to 250 across and 70 to 170 down when it stands at the origin:
// the camera looks at it from five units, the engine's field of view is 90 degrees.
class GltfImport : public Import3dTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(GltfImport, CubeWithCameraBuildsInspectsAndRenders)
{
    const test::Outcome built = build({{"class_name", "3D Scene"}, {"name", "cube"}, {"path", GetParam()}});
    ASSERT_EQ(built.code, 0) << built.err;

    const json document = inspect();
    ASSERT_EQ(document["files"].size(), 2u);
    const json& texture = document["files"][1];
    EXPECT_EQ(texture["class_name"], "PNG Image");
    EXPECT_EQ(texture["pictures"][0]["width"], 4);
    const json& scene = document["files"][0]["scene"];
    EXPECT_EQ(scene["format_version"], 6);
    EXPECT_EQ(scene["textures"], json::array({1}));
    int nodes = 0;
    json cube;
    walk(scene["root"], [&](const json& node) {
        ++nodes;
        if (node.value("object_type", 0) == 1) cube = node;
    });
    EXPECT_EQ(nodes, 5);  // the stored root, the file's root, cube, camera, lamp
    EXPECT_EQ(count_objects(scene, 4), 1);
    EXPECT_EQ(count_objects(scene, 2), 1);
    // Two seconds at 30 frames of 160 ticks.
    EXPECT_EQ(cube["position_keys"], json::parse("[[0, 0.0, 0.0, 0.0], [9600, 0.0, 0.0, -2.0]]"));
    EXPECT_EQ(scene["first_frame"], 0);
    EXPECT_EQ(scene["last_frame"], 60);
    const json& batch = scene["objects"][cube["object"].get<int>()]["batches"][0];
    EXPECT_EQ(batch["texture"], 0);
    EXPECT_EQ(batch["vertex_count"], 36);
    EXPECT_EQ(batch["vertex_format"], 4);
    EXPECT_EQ(batch["second_pass"], false);

    const PngPicture start = render("0");
    expect_colour(start, 200, 120, kMagenta);  // the texture's centre, where the camera looks
    expect_colour(start, 200, 80, kYellow);    // its top row, upright
    expect_colour(start, 160, 160, kCyan);
    expect_colour(start, 100, 120, kBackground);
    // Two units along -Z, which is the camera's right.
    const PngPicture moved = render("2s");
    expect_colour(moved, 200, 120, kBackground);
    expect_colour(moved, 300, 120, kMagenta);
}

INSTANTIATE_TEST_SUITE_P(Files, GltfImport, ::testing::Values("cube.gltf", "cube.glb"));

TEST_F(Import3dTest, ZUpObjIsScaledAndTurnedUpright)
{
    // The OBJ cube stands at (0, 10, 0) in Z-up units twice as large; the camera it gets looks
    // along -Z at it, a little nearer than four units.
    const test::Outcome built =
        build({{"class_name", "3D Scene"}, {"name", "box"}, {"path", "cube.obj"}, {"scale", 0.5}, {"up", "z"}});
    ASSERT_EQ(built.code, 0) << built.err;
    const json document = inspect();
    const json& scene = document["files"][0]["scene"];
    EXPECT_EQ(count_objects(scene, 4), 1);
    EXPECT_EQ(document["files"][1]["pictures"][0]["height"], 4);

    const PngPicture frame = render("0");
    expect_colour(frame, 200, 120, kMagenta);
    expect_colour(frame, 200, 80, kYellow);
    expect_colour(frame, 100, 120, kBackground);
}

// A file without a camera is seen from one that frames it: the model fills the middle of the
// picture and leaves its corners, in the colour its material gives.
TEST_F(Import3dTest, CameraLessModelsAreFramedAndShowTheirMaterials)
{
    struct Case {
        const char* path;
        json options;
        Rgb middle;
    };
    const Case cases[] = {
        {"plain.obj", json::object(), Rgb{255, 128, 0}},    // Kd without texture
        {"tinted.gltf", json::object(), Rgb{0, 128, 255}},  // baseColorFactor without texture
        // Environment mapping makes coordinates for a mesh without any: the texture's middle
        // faces the camera.
        {"chrome.obj", {{"environment_mapped", {"chrome"}}}, kMagenta},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        json entry = {{"class_name", "3D Scene"}, {"path", c.path}};
        entry.update(c.options);
        const test::Outcome built = build(entry);
        ASSERT_EQ(built.code, 0) << built.err;
        const json document = inspect();
        const json& scene = document["files"][0]["scene"];
        EXPECT_EQ(count_objects(scene, 4), 1);
        ASSERT_EQ(document["files"].size(), 2u);
        EXPECT_EQ(document["files"][1]["class_name"], "PNG Image");
        EXPECT_EQ(scene["textures"], json::array({1}));
        int meshes = 0;
        for (const json& object : scene["objects"]) {
            if (object["type"] != 1) continue;
            ++meshes;
            EXPECT_EQ(object["batches"][0]["texture"], 0);
            EXPECT_EQ(object["batches"][0]["vertex_format"], 4);
        }
        EXPECT_EQ(meshes, 1);

        const PngPicture frame = render("0");
        expect_colour(frame, 200, 120, c.middle);
        for (const auto& [x, y] : {std::pair{2, 2}, {397, 2}, {2, 237}, {397, 237}})
            expect_colour(frame, x, y, kBackground);
    }
}

TEST_F(Import3dTest, MaterialsChosenByNameAreEnvironmentMappedOrSecondPass)
{
    // Texture pictures join after the description's own entries, whose positions stay.
    const test::Outcome built = build({{"class_name", "3D Scene"},
                                       {"path", "cube.glb"},
                                       {"environment_mapped", {"checker"}},
                                       {"second_pass", {"checker"}}},
                                      {{{"folder", true}, {"name", "assets"}}});
    ASSERT_EQ(built.code, 0) << built.err;
    const json document = inspect();
    ASSERT_EQ(document["files"].size(), 3u);
    EXPECT_EQ(document["files"][1]["folder"], true);
    const json& scene = document["files"][0]["scene"];
    EXPECT_EQ(scene["textures"], json::array({2}));
    const json& batch = scene["objects"][0]["batches"][0];
    EXPECT_EQ(batch["environment_mapped"], true);
    EXPECT_EQ(batch["second_pass"], true);
}

TEST_F(Import3dTest, MaterialShowsAPictureOfTheDocument)
{
    // A plain orange picture instead of the cube's own texture, which never joins the document.
    const std::vector<uint8_t> orange = {255, 128, 0, 255, 128, 0, 255, 128, 0, 255, 128, 0};
    std::string error;
    ASSERT_TRUE(write_png_file(dir_.file("orange.png"), 2, 2, 24, orange, RowOrder::kTopFirst, error)) << error;
    const json orange_entry = {
        {"class_name", "PNG Image"}, {"name", "orange"}, {"pictures", {{{"path", "orange.png"}}}}};
    const json entry = {
        {"class_name", "3D Scene"}, {"path", "cube.gltf"}, {"material_pictures", {{"checker", "orange"}}}};
    const test::Outcome built = build(entry, json::array({orange_entry}));
    ASSERT_EQ(built.code, 0) << built.err;
    const json document = inspect();
    ASSERT_EQ(document["files"].size(), 2u);
    EXPECT_EQ(document["files"][0]["scene"]["textures"], json::array({1}));
    expect_colour(render("0"), 200, 120, Rgb{255, 128, 0});

    const std::pair<json, const char*> refused[] = {
        {{{"nothing", 1}}, "material_pictures.nothing: no mesh of "},
        {{{"checker", "blue"}}, "material_pictures.checker: no picture entry is named so"},
        {{{"checker", 0}}, "material_pictures.checker: expected a picture entry"},
    };
    for (const auto& [pictures, says] : refused) {
        json bad = entry;
        bad["material_pictures"] = pictures;
        const test::Outcome run = build(bad, json::array({orange_entry}));
        EXPECT_EQ(run.code, 1);
        EXPECT_NE(run.err.find(says), std::string::npos) << run.err;
    }
}

TEST_F(Import3dTest, FovComesFromTheCameraOnlyWhenAsked)
{
    const json entry = {{"class_name", "3D Scene"}, {"path", "cube.gltf"}};
    auto fov = [this]() {
        const json document = inspect();
        for (const json& group : document["composition"]["layers"][0]["effects"][0]["groups"])
            for (const json& parameter : group["parameters"])
                if (parameter["name"] == "Fov") return parameter["value"].get<double>();
        return 0.0;
    };
    ASSERT_EQ(build(entry).code, 0);
    EXPECT_EQ(fov(), 90.0);
    const test::Outcome built = build(entry, json::array(), {{"fov_from_camera", true}});
    ASSERT_EQ(built.code, 0) << built.err;
    // A vertical 0.8 radians over a 400 x 240 rectangle: 2 atan(tan(0.4) x 5 / 3).
    EXPECT_NEAR(fov(), 70.34, 0.01);

    // A keyed "Model" shows no file at first, then the scene: the scene's camera counts.
    const json keyed_model = {{"name", "Model"},
                              {"flags", 0xB80},  // animated, with the bits it has by default
                              {"controller", {{"keys", {{{"time", 0}}, {{"time", 4096}, {"file", 0}}}}}}};
    const json keyed = {{"fov_from_camera", true},
                        {"groups", {{{"name", "Attributes"}, {"parameters", {keyed_model}}}}}};
    const test::Outcome keyed_built = build(entry, json::array(), keyed);
    ASSERT_EQ(keyed_built.code, 0) << keyed_built.err;
    EXPECT_NEAR(fov(), 70.34, 0.01);
}

struct BadInput {
    const char* name;
    const char* path;
    std::function<void(const TempDir&)> spoil;
    const char* says;
};

TEST_F(Import3dTest, BadInputIsOneLineNamingTheFileAndNothingIsWritten)
{
    const BadInput cases[] = {
        {"missing file", "ship.glb", [](const TempDir&) {}, "ship.glb: no such file"},
        {"not a 3D file", "cube.gltf",
         [](const TempDir& dir) { std::ofstream(dir.file("cube.gltf")) << "{\"asset\": 7}"; },
         "cube.gltf: not a 3D file"},
        {"missing texture", "cube.gltf",
         [](const TempDir& dir) { std::filesystem::remove(dir.file("cube_texture.png")); },
         "texture " /* then the texture's path */},
        {"broken texture", "cube.obj",
         [](const TempDir& dir) { std::ofstream(dir.file("cube_texture.png")) << "\x89PNG broken"; },
         "cube_texture.png: not a readable PNG texture"},
        // What a model names comes from its maker: it may read its own folder and below, and only
        // regular files there.
        {"a buffer that leaves the model's folder", "models/external.gltf",
         [](const TempDir& dir) {
             fs::rename(dir.file("models/external.bin"), dir.file("secret.key"));
             replace_in_file(dir.file("models/external.gltf"), "\"external.bin\"", "\"../secret.key\"");
         },
         "refuses to read \"" /* then the path */},
        {"a buffer named by an absolute path", "models/external.gltf",
         [](const TempDir& dir) {
             fs::rename(dir.file("models/external.bin"), dir.file("secret.key"));
             replace_in_file(dir.file("models/external.gltf"), "\"external.bin\"",
                             "\"" + dir.file("secret.key") + "\"");
         },
         // The importer reads such a path inside the folder; it is not there, so nothing is read.
         "could not open referenced file \"" /* then the path */},
        {"a buffer that is a symbolic link out of the folder", "models/external.gltf",
         [](const TempDir& dir) {
             fs::rename(dir.file("models/external.bin"), dir.file("secret.key"));
             fs::create_symlink("../secret.key", dir.file("models/external.bin"));
         },
         "external.bin\": a symbolic link that leads outside the model's folder"},
        {"a buffer that is a FIFO", "models/external.gltf",
         [](const TempDir& dir) {
             fs::remove(dir.file("models/external.bin"));
             ASSERT_EQ(mkfifo(dir.file("models/external.bin").c_str(), 0644), 0);
         },
         "external.bin\": a FIFO, not a regular file"},
        {"a material library that is a FIFO", "cube.obj",
         [](const TempDir& dir) {
             fs::remove(dir.file("cube.mtl"));
             ASSERT_EQ(mkfifo(dir.file("cube.mtl").c_str(), 0644), 0);
         },
         "cube.mtl\": a FIFO, not a regular file"},
        {"a material library outside the model's folder", "models/cube.obj",
         [](const TempDir& dir) {
             fs::copy_file(dir.file("cube.obj"), dir.file("models/cube.obj"));
             replace_in_file(dir.file("models/cube.obj"), "mtllib cube.mtl", "mtllib ../cube.mtl");
         },
         "cube.mtl\": outside the model's folder"},
        {"a texture named by an absolute path", "models/cube.obj",
         [](const TempDir& dir) {
             fs::copy_file(dir.file("cube.obj"), dir.file("models/cube.obj"));
             fs::copy_file(dir.file("cube.mtl"), dir.file("models/cube.mtl"));
             replace_in_file(dir.file("models/cube.mtl"), "map_Kd cube_texture.png",
                             "map_Kd " + dir.file("cube_texture.png"));
         },
         "cube_texture.png\": outside the model's folder"},
    };
    for (const BadInput& bad : cases) {
        SCOPED_TRACE(bad.name);
        // A fresh folder: a case's FIFO would block the next case's fixtures.
        for (const auto& entry : fs::directory_iterator(dir_.file(""))) fs::remove_all(entry.path());
        ASSERT_EQ(
            std::system(
                ("python3 " + std::string(LUMIVERA_TEST_DATA) + "/import3d/make_fixtures.py " + dir_.file("")).c_str()),
            0);
        bad.spoil(dir_);
        std::filesystem::remove(dir_.file("demo.dmo"));
        const test::Outcome built = build({{"class_name", "3D Scene"}, {"path", bad.path}});
        EXPECT_EQ(built.code, 1);
        EXPECT_NE(built.err.find(bad.says), std::string::npos) << built.err;
        EXPECT_NE(built.err.find(bad.path), std::string::npos) << built.err;
        EXPECT_EQ(std::count(built.err.begin(), built.err.end(), '\n'), 1) << built.err;
        EXPECT_FALSE(std::filesystem::exists(dir_.file("demo.dmo")));
    }
}

}  // namespace
}  // namespace lumivera
