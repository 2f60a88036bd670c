#include "core/device_context.h"
#include "docfile/chunk_reader.h"
#include "params/file_parameter.h"
#include "params/int_parameter.h"
#include "params/parameter_group.h"
#include "params/vector_parameter.h"
#include "plugins/image/png_image.h"
#include "plugins/scene3d/ase_importer.h"
#include "plugins/scene3d/simple_engine_effect.h"
#include "scene3d/scene_bytes.h"
#include "support/chunk_files.h"
#include "support/headless_gl.h"
#include "support/temp_files.h"
#include "timeline/demo_interface.h"
#include "timeline/file_handle.h"
#include "timeline/time_context.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace lumivera {
namespace {

using test::StoredNode;
using test::StoredObject;
using test::StoredScene;
using Rgb = std::array<uint8_t, 3>;
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kBlue{0, 0, 255};
constexpr Rgb kYellow{255, 255, 0};

// The quaternion of a turn of `degrees` about the axis (x, y, z) of unit length.
QuatC turn(float degrees, float x, float y, float z)
{
    const double half = double(degrees) * 3.14159265358979 / 360.0;
    const float s = float(std::sin(half));
    return {x * s, y * s, z * s, float(std::cos(half))};
}

// A 400 x 240 headless device with the layout one unit a pixel, an engine effect over the whole
// layout (so the projection is square in pixels) and a texture file list of two pictures.
class EngineRenderTest : public test::RendererTest {
protected:
    void SetUp() override
    {
        test::DevicePtr device = open_device(400, 240, 400.0f, 240.0f);
        ASSERT_TRUE(device);
        device_ = device.get();
        devices_.add(device.release());
        effect_.initialise(1, &demo_);
        position().set_value(0, {200, 120});
        // 2 x 2 quadrants, first stored row at the bottom: red, green below; blue, yellow above.
        const std::vector<uint8_t> quadrants = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0};
        ASSERT_TRUE(quadrant_picture_.add_picture(2, 2, 24, quadrants));
        ASSERT_TRUE(green_picture_.add_picture(1, 1, 24, std::vector<uint8_t>{0, 255, 0}));
        pictures_[0].set_importable(&quadrant_picture_);
        pictures_[1].set_importable(&green_picture_);
        model_.set_importable(&importer_);
    }

    Vector2ParameterC& position()
    {
        return *dynamic_cast<Vector2ParameterC*>(
            effect_.get_parameter_group(0)->get_parameter(SimpleEngineEffectC::kPosition));
    }
    IntParameterC& camera()
    {
        return *dynamic_cast<IntParameterC*>(
            effect_.get_parameter_group(1)->get_parameter(SimpleEngineEffectC::kCamera));
    }

    // Loads the scene into the importer, resolves its texture files to the pictures and makes it
    // the effect's model.
    void use_scene(const StoredScene& stored)
    {
        const std::array<FileHandleC*, 2> files{&pictures_[0], &pictures_[1]};
        ASSERT_TRUE(test::load_scene(importer_, stored, files));
        importer_.initialise(1, &demo_);
        auto* model =
            dynamic_cast<FileParameterC*>(effect_.get_parameter_group(1)->get_parameter(SimpleEngineEffectC::kModel));
        model->set_file(0, &model_);
    }

    test::Pixels frame()
    {
        return test::draw_one_frame(*device_, test::kClearEverything, ColorC(0.0f, 0.0f, 0.0f),
                                    [&] { effect_.render(0); });
    }

    DeviceContextC devices_;
    GlDeviceDriver* device_ = nullptr;
    TimeContextC time_{120, 4, 2};
    DemoInterfaceC demo_{nullptr, nullptr, &devices_, &time_};
    PngImageC quadrant_picture_;
    PngImageC green_picture_;
    std::array<FileHandleC, 2> pictures_;
    AseImporterC importer_;
    FileHandleC model_;
    SimpleEngineEffectC effect_;
};

// A textured square (2 units wide at the origin) and a camera 4 units in front of it on +Z
// that looks at it through a target node.
StoredScene targeted_square_scene()
{
    StoredScene scene;
    StoredNode square;
    square.object_index = 0;
    square.object_type = SceneObjectC::kMesh;
    StoredNode eye;
    eye.object_index = 1;
    eye.object_type = SceneObjectC::kCamera;
    eye.position = {0, 0, 4};
    // Its own rotation would turn the view away; a targeted camera ignores it.
    eye.rotation = turn(90, 0, 1, 0);
    scene.root.children = {square, eye};
    scene.texture_files = {0, 1};
    StoredObject mesh;
    mesh.batches = {test::square(1.0f, 0.0f, true, 0)};
    StoredObject camera;
    camera.type = SceneObjectC::kCamera;
    camera.target = 1;
    scene.objects = {mesh, camera};
    return scene;
}

TEST_P(EngineRenderTest, TargetedCameraShowsTheTexturedSquareWhereTheProjectionPutsIt)
{
    use_scene(targeted_square_scene());
    const test::Pixels pixels = frame();
    // Fov 90 and a square projection: 1 unit at distance 4 is a quarter of the half-width
    // (199.5 pixels), so the square spans about 50 pixels each way from the centre.
    EXPECT_EQ(pixels.rgb(175, 95), kRed);
    EXPECT_EQ(pixels.rgb(225, 95), kGreen);
    EXPECT_EQ(pixels.rgb(175, 145), kBlue);
    EXPECT_EQ(pixels.rgb(225, 145), kYellow);
    for (auto [x, y] : {std::pair{146, 120}, {254, 120}, {200, 67}, {200, 173}}) EXPECT_EQ(pixels.rgb(x, y), kBlack);
    for (auto [x, y] : {std::pair{154, 120}, {246, 120}, {200, 74}, {200, 166}}) EXPECT_NE(pixels.rgb(x, y), kBlack);
}

TEST_P(EngineRenderTest, SecondPassDrawsOverTheFirst)
{
    StoredScene scene = targeted_square_scene();
    test::StoredBatch over = test::square(0.5f, 0.0f, true, 1);
    over.second_pass = 1;
    scene.objects[0].batches.push_back(over);
    use_scene(scene);
    const test::Pixels pixels = frame();
    EXPECT_EQ(pixels.rgb(200, 120), kGreen);  // the second-pass batch, drawn at equal depth
    EXPECT_EQ(pixels.rgb(165, 95), kRed);     // the first pass around it
}

TEST_P(EngineRenderTest, CameraChoiceAndFallbacks)
{
    // A white square in the XZ plane facing +Y. A camera without target looks along -Y of its
    // node with -Z up on the screen: camera 0 sits 4 units above the square, camera 1 has it
    // 10 units off to the side.
    StoredScene scene;
    StoredNode square;
    square.object_index = 0;
    square.object_type = SceneObjectC::kMesh;
    StoredNode first;
    first.object_index = 1;
    first.object_type = SceneObjectC::kCamera;
    first.position = {0, 4, 0};
    StoredNode second = first;
    second.object_index = 2;
    second.position = {10, 4, 0};
    scene.root.children = {square, first, second};
    StoredObject mesh;
    mesh.batches.resize(1);
    // Counter-clockwise as the cameras see it: screen x is world x, screen y is world -z.
    for (const auto& c : std::vector<std::array<float, 2>>{{-1, 1}, {1, 1}, {1, -1}, {-1, 1}, {1, -1}, {-1, -1}})
        mesh.batches[0].floats.insert(mesh.batches[0].floats.end(), {0.0f, 1.0f, 0.0f, c[0], 0.0f, c[1]});
    StoredObject lens;
    lens.type = SceneObjectC::kCamera;
    scene.objects = {mesh, lens, lens};
    use_scene(scene);

    struct Case {
        int32_t camera;
        Rgb centre;
    };
    for (const Case& c : {Case{0, kWhite}, Case{1, kBlack}, Case{5, kWhite}}) {
        SCOPED_TRACE("camera " + std::to_string(c.camera));
        camera().set_value(0, c.camera);
        EXPECT_EQ(frame().rgb(200, 120), c.centre);
    }
}

// A white square 4 units ahead of the identity view, and no camera.
StoredScene square_without_camera()
{
    StoredScene scene;
    StoredNode square;
    square.object_index = 0;
    square.object_type = SceneObjectC::kMesh;
    scene.root.children = {square};
    StoredObject mesh;
    mesh.batches = {test::square(1.0f, -4.0f, false)};
    scene.objects = {mesh};
    return scene;
}

TEST_P(EngineRenderTest, WithoutCameraTheViewIsTheIdentity)
{
    use_scene(square_without_camera());
    const test::Pixels pixels = frame();
    EXPECT_EQ(pixels.rgb(200, 120), kWhite);
    EXPECT_EQ(pixels.rgb(260, 120), kBlack);
}

TEST_P(EngineRenderTest, EnvironmentMappedCoordinatesFollowTheView)
{
    // A mesh at a camera node without target: the view is the camera's axes, which maps the
    // normal (1, 0, 0) to u = 1 and (0, 0, 1) to v = 0.
    StoredScene scene;
    StoredNode node;
    node.object_index = 0;
    node.object_type = SceneObjectC::kMesh;
    StoredNode eye;
    eye.object_index = 1;
    eye.object_type = SceneObjectC::kCamera;
    scene.root.children = {node, eye};
    StoredObject mesh;
    test::StoredBatch batch;
    batch.textured = true;
    batch.environment = 1;
    batch.floats = {9, 9, 1, 0, 0, 0, 0, 0,  //
                    9, 9, 0, 0, 1, 0, 0, 0,  //
                    9, 9, 0, 1, 0, 0, 0, 0};
    mesh.batches = {batch};
    StoredObject camera;
    camera.type = SceneObjectC::kCamera;
    scene.objects = {mesh, camera};
    use_scene(scene);
    frame();
    const auto& data = dynamic_cast<MeshObjectC*>(importer_.get_scene()->get_object(0))->batches[0].vertex_data;
    auto uv = [&](int vertex) {
        std::array<float, 2> out{};
        std::memcpy(out.data(), &data[size_t(vertex) * 32], 8);
        return out;
    };
    EXPECT_EQ(uv(0), (std::array<float, 2>{1.0f, 0.5f}));
    EXPECT_EQ(uv(1), (std::array<float, 2>{0.5f, 0.0f}));
    EXPECT_EQ(uv(2), (std::array<float, 2>{0.5f, 0.5f}));
}

TEST_P(EngineRenderTest, LeavesDepthWritesOffAndDrawsNothingForAFlatRectangle)
{
    use_scene(targeted_square_scene());
    frame();
    EXPECT_FALSE(test::seam().get_depth_mask());

    auto* scale =
        dynamic_cast<Vector2ParameterC*>(effect_.get_parameter_group(0)->get_parameter(SimpleEngineEffectC::kScale));
    scale->set_value(0, {0.0f, 1.0f});
    EXPECT_EQ(frame().rgb(175, 95), kBlack);
}

// A chain of 40 nodes, deeper than any GL matrix stack, places its mesh where one node with the
// summed offset does (the offsets are exact in binary, so the sums are too).
TEST_P(EngineRenderTest, AChainDeeperThanGlsMatrixStackDrawsAsOneNodeWould)
{
    constexpr int kDepth = 40;
    StoredObject mesh;
    mesh.batches = {test::square(1.0f, -4.0f, false)};
    StoredNode leaf;
    leaf.object_index = 0;
    leaf.object_type = SceneObjectC::kMesh;
    StoredNode chain = leaf;
    for (int i = 0; i < kDepth; ++i) {
        chain.position = {0.0625f, 0.0f, 0.0f};
        StoredNode parent;
        parent.children = {chain};
        chain = parent;
    }
    StoredScene deep;
    deep.root.children = {chain};
    deep.objects = {mesh};
    use_scene(deep);
    const test::Pixels deep_frame = frame();
    ASSERT_EQ(deep_frame.rgba.size(), size_t(400 * 240 * 4)) << "the frame could not be read back";
    EXPECT_EQ(FixedFunction::current().take_error(), 0u);

    StoredScene shallow;
    leaf.position = {0.0625f * kDepth, 0.0f, 0.0f};
    shallow.root.children = {leaf};
    shallow.objects = {mesh};
    use_scene(shallow);
    const test::Pixels shallow_frame = frame();
    EXPECT_EQ(deep_frame.rgba, shallow_frame.rgba);
    EXPECT_EQ(deep_frame.rgb(200, 120), kBlack);  // moved off the centre
    EXPECT_EQ(deep_frame.rgb(320, 120), kWhite);
}

// Light nodes beyond GL's eight lights are not switched with enums GL does not have.
TEST_P(EngineRenderTest, MoreLightsThanGlHasDrawWithoutGlErrors)
{
    StoredScene scene = square_without_camera();
    StoredObject light;
    light.type = SceneObjectC::kLight;
    scene.objects.push_back(light);
    for (int i = 0; i < 12; ++i) {
        StoredNode lamp;
        lamp.object_index = 1;
        lamp.object_type = SceneObjectC::kLight;
        scene.root.children.push_back(lamp);
    }
    use_scene(scene);
    (void)FixedFunction::current().take_error();
    EXPECT_EQ(frame().rgb(200, 120), kWhite);
    EXPECT_EQ(FixedFunction::current().take_error(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Renderers, EngineRenderTest, test::kRenderers, test::renderer_name_of);

}  // namespace
}  // namespace lumivera
