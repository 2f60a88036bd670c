#include "gldevice/gl_render_buffer.h"
#include "plugins/image/png_image.h"
#include "plugins/scene/nested_render.h"
#include "plugins/scene/scene_to_image.h"
#include "plugins/scene/shared_buffer.h"
#include "plugins/scene3d/ase_importer.h"
#include "plugins/scene3d/simple_engine_effect.h"
#include "scene/nested_stage.h"
#include "scene3d/scene_bytes.h"
#include "support/gl_state.h"

#include <gtest/gtest.h>

namespace lumivera {
namespace {

using namespace test;

// The pixel at (x, y) of what `buffer` holds, read through the device as a target.
Rgb buffer_pixel(GlDeviceDriver& device, RenderBufferC& buffer, int x, int y)
{
    device.set_render_target(&buffer);
    const std::array<uint8_t, 4> rgba = read_pixel(x, y);
    device.set_render_target(nullptr);
    return {rgba[0], rgba[1], rgba[2]};
}

// Nested 400 x 240 compositions in four quadrants (red lower left, green lower right, blue upper
// left, yellow upper right), as the 3D tests' stored quadrant picture shows, rendered to pictures.
class SceneToImageRenderTest : public NestedStage {
protected:
    SceneC& quadrant_scene(FileHandleC& handle)
    {
        SceneC& scene = make_scene(handle);
        LayerC& layer = add_layer(*scene.get_composition());
        add_square(layer, {100, 60}, 120, kRed);
        add_square(layer, {300, 60}, 120, kGreen);
        add_square(layer, {100, 180}, 120, kBlue);
        add_square(layer, {300, 180}, 120, kYellow);
        scene.initialise(1, &demo_);
        return scene;
    }

    // A solid scene of one background colour.
    SceneC& solid_scene(FileHandleC& handle, const Rgb& colour)
    {
        SceneC& scene = make_scene(handle);
        const ColorC c = colour_of(colour);
        scene.get_composition()->set_background_colour(c.r, c.g, c.b, 1.0f);
        return scene;
    }

    SceneToImageC& picture_of(FileHandleC& scene, FileHandleC& handle, FileHandleC* shared = nullptr)
    {
        auto* picture = new SceneToImageC();
        pictures_.emplace_back(picture);
        handle.set_importable(picture);
        picture->set_scene_file(&scene);
        picture->set_shared_buffer_file(shared);
        picture->initialise(1, &demo_);
        return *picture;
    }

    // An image effect over the whole window showing `picture`.
    Pixels show(FileHandleC& picture, int32_t time = 0)
    {
        ImageEffectC image;
        image.initialise(1, &demo_);
        parameter<Vector2ParameterC>(image, 0, ImageEffectC::kPosition).set_value(0, {200, 120});
        image.set_main_file(&picture, 0);
        return frame([&] { image.render(time); });
    }

    std::vector<std::unique_ptr<ImportableC, ReleaseObject>> pictures_;
};

TEST_P(SceneToImageRenderTest, ImageEffectShowsTheRenderedSceneUpright)
{
    FileHandleC scene, picture_file;
    quadrant_scene(scene);
    SceneToImageC& picture = picture_of(scene, picture_file);
    // 400 x 240 gets a buffer of 512 x 256.
    ASSERT_NE(picture.get_own_buffer(), nullptr);
    auto* viewport = dynamic_cast<ViewportC*>(picture.get_own_buffer()->query_interface(super_class::kViewport));
    EXPECT_EQ(viewport->get_width(), 512);
    EXPECT_EQ(viewport->get_height(), 256);
    EXPECT_EQ(picture.get_own_buffer()->get_state(), 0);
    EXPECT_EQ(picture.get_width(), 400.0f);

    const Pixels pixels = show(picture_file);
    EXPECT_EQ(pixels.rgb(100, 60), kRed);
    EXPECT_EQ(pixels.rgb(300, 60), kGreen);
    EXPECT_EQ(pixels.rgb(100, 180), kBlue);
    EXPECT_EQ(pixels.rgb(300, 180), kYellow);
    EXPECT_EQ(picture.get_render_count(), 1);
    EXPECT_EQ(NestedRenderLevel::current_depth(), 0);
}

TEST_P(SceneToImageRenderTest, RendersOncePerDistinctTimeAndAgainAfterAFileChange)
{
    FileHandleC scene, picture_file;
    quadrant_scene(scene);
    SceneToImageC& picture = picture_of(scene, picture_file);
    picture.update(5);
    picture.update(5);
    EXPECT_EQ(picture.get_render_count(), 1);
    picture.update(6);
    EXPECT_EQ(picture.get_render_count(), 2);
    picture.notify_changed(&scene);
    picture.update(6);
    EXPECT_EQ(picture.get_render_count(), 3);
}

TEST_P(SceneToImageRenderTest, TwoSourcesRenderIntoOneSharedBufferInTurn)
{
    FileHandleC red_scene, blue_scene, shared_file, first_file, second_file;
    solid_scene(red_scene, kRed);
    solid_scene(blue_scene, kBlue);
    auto* shared = new SharedBufferC();
    pictures_.emplace_back(shared);
    shared_file.set_importable(shared);
    shared->set_size(256, 128);
    shared->initialise(1, &demo_);
    RenderBufferC* buffer = shared->get_render_buffer();
    ASSERT_NE(buffer, nullptr);
    ASSERT_EQ(buffer->get_state(), 0);

    SceneToImageC& first = picture_of(red_scene, first_file, &shared_file);
    SceneToImageC& second = picture_of(blue_scene, second_file, &shared_file);
    EXPECT_EQ(first.get_own_buffer(), nullptr);
    EXPECT_EQ(second.get_target_buffer(), buffer);

    first.update(1);
    EXPECT_EQ(buffer_pixel(*device_, *buffer, 128, 64), kRed);
    second.update(1);
    EXPECT_EQ(buffer_pixel(*device_, *buffer, 128, 64), kBlue);
    // The shared buffer shows as a picture of its own size.
    EXPECT_EQ(show(shared_file).rgb(200, 120), kBlue);
}

TEST_P(SceneToImageRenderTest, BuffersTheDeviceCannotMakeBindNothing)
{
    auto* shared = new SharedBufferC();
    pictures_.emplace_back(shared);
    shared->initialise(1, &demo_);  // 0 x 0
    ASSERT_NE(shared->get_render_buffer(), nullptr);
    EXPECT_EQ(shared->get_render_buffer()->get_state(), 1);

    const int max_texture = seam().max_texture_size();
    ASSERT_GT(max_texture, 0);
    // Beyond the context's limits, and within them but beyond the device's buffer budget (the
    // largest square a document can ask for with two numbers).
    const struct {
        int width, height;
    } sizes[] = {{max_texture * 2, 16}, {max_texture, max_texture}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        auto* huge = new SharedBufferC();
        pictures_.emplace_back(huge);
        huge->set_size(size.width, size.height);
        huge->initialise(1, &demo_);
        ASSERT_NE(huge->get_render_buffer(), nullptr);
        EXPECT_EQ(huge->get_render_buffer()->get_state(), 1);
        seam().bind_texture(0);
        huge->bind_texture(device_, 0, 0);
        EXPECT_EQ(seam().get_bound_texture(), 0u);
    }
    EXPECT_EQ(device_->get_surface_budget().used(), 0u);
}

TEST_P(SceneToImageRenderTest, RenderingInsideAFrameLeavesTheFrameAsItWas)
{
    FileHandleC scene, picture_file;
    quadrant_scene(scene);
    SceneToImageC& picture = picture_of(scene, picture_file);
    frame([&] {
        // An effect's own set-up in progress: a model-view transform and a depth-write choice.
        device_->get_gl_viewport()->set_ortho(BBox2C({0, 0}, {400, 240}), 0, 400, 240, 0, -1, 1);
        FixedFunction::current().translate(3.0f, 4.0f, 0.0f);
        FixedFunction::current().depth_mask(false);
        const GlState before = capture_gl_state();
        const int depth = device_->get_enable_state_depth();
        picture.update(7);
        EXPECT_EQ(picture.get_render_count(), 1);
        EXPECT_EQ(describe_changes(before, capture_gl_state()), "");
        EXPECT_EQ(device_->get_enable_state_depth(), depth);
        EXPECT_EQ(device_->get_render_target(), nullptr);
        EXPECT_EQ(device_->query_viewport(), device_->get_gl_viewport());
        FixedFunction::current().load_identity();
    });
}

TEST_P(SceneToImageRenderTest, TheLoopPointShowsTheStartOfTheSceneAgain)
{
    // A 2-second scene (4096 ticks at 2048 a second) on yellow, whose one layer and red square
    // end where the scene does.
    FileHandleC scene_file, picture_file;
    SceneC& scene = make_scene(scene_file, 400, 240, 4096);
    const ColorC yellow = colour_of(kYellow);
    scene.get_composition()->set_background_colour(yellow.r, yellow.g, yellow.b, 1.0f);
    add_square(add_layer(*scene.get_composition(), 0, 4096), {200, 120}, 120, kRed, 0, 4096);
    scene.initialise(1, &demo_);
    picture_of(scene_file, picture_file);
    // 22.0 s, frame 660 of a 30 fps video, is 45056 ticks: the scene's eleventh loop point.
    for (const int32_t time : {0, 4095, 4096, 8192, 45056, -4096})
        EXPECT_EQ(show(picture_file, time).rgb(200, 120), kRed) << "time " << time;
}

TEST_P(SceneToImageRenderTest, APictureThatShowsItselfEndsQuietly)
{
    FileHandleC scene_file, picture_file;
    SceneC& scene = quadrant_scene(scene_file);
    SceneToImageC& picture = picture_of(scene_file, picture_file);
    // The nested composition shows its own picture at an ever different time: each nested
    // update renders again, until the nesting limit stops it.
    LayerC& layer = *scene.get_composition()->get_layer(0);
    auto& image = add_effect<ImageEffectC>(layer);
    parameter<Vector2ParameterC>(image, 0, ImageEffectC::kPosition).set_value(0, {200, 120});
    parameter<Vector2ParameterC>(image, 0, ImageEffectC::kScale).set_value(0, {0.25f, 0.25f});
    image.set_main_file(&picture_file, 0);
    parameter<FileParameterC>(image, 1, ImageEffectC::kImage).set_time_offset(0, 1);
    image.initialise(1, &demo_);
    const Pixels pixels = show(picture_file, 3);
    EXPECT_EQ(NestedRenderLevel::current_depth(), 0);
    EXPECT_LE(picture.get_render_count(), NestedRenderLevel::kMaxDepth);
    EXPECT_EQ(pixels.rgb(100, 60), kRed);
}

// A 3D square textured by a picture, seen straight on, as the 3D tests set it up.
class MeshTextureTest : public SceneToImageRenderTest {
protected:
    Pixels mesh_with(FileHandleC& texture)
    {
        AseImporterC importer;
        FileHandleC model;
        model.set_importable(&importer);
        StoredScene stored;
        StoredNode square;
        square.object_index = 0;
        square.object_type = SceneObjectC::kMesh;
        StoredNode eye;
        eye.object_index = 1;
        eye.object_type = SceneObjectC::kCamera;
        eye.position = {0, 0, 4};
        stored.root.children = {square, eye};
        stored.texture_files = {0};
        StoredObject mesh;
        mesh.batches = {test::square(1.0f, 0.0f, true, 0)};
        StoredObject camera;
        camera.type = SceneObjectC::kCamera;
        camera.target = 1;
        stored.objects = {mesh, camera};
        FileHandleC* files[] = {&texture};
        EXPECT_TRUE(load_scene(importer, stored, files));
        importer.initialise(1, &demo_);
        SimpleEngineEffectC engine;
        engine.initialise(1, &demo_);
        parameter<Vector2ParameterC>(engine, 0, SimpleEngineEffectC::kPosition).set_value(0, {200, 120});
        engine.set_main_file(&model, 0);
        return frame([&] { engine.render(0); });
    }
};

TEST_P(SceneToImageRenderTest, AModelWhoseTextureShowsItAtAnotherTimeIsDrawnAtItsOwnTime)
{
    // A white square 4 units ahead of the identity view moves from x = -2 at scene time 0 to
    // x = 2 at scene time 2400 (half a second at 30 frames a second). The scene's texture is a
    // picture of a composition showing the same model half a second (1024 ticks) later.
    AseImporterC importer;
    FileHandleC model, scene_file, picture_file;
    model.set_importable(&importer);
    StoredScene stored;
    StoredNode square;
    square.object_index = 0;
    square.object_type = SceneObjectC::kMesh;
    square.position_keys = {{0, {-2, 0, 0}}, {2400, {2, 0, 0}}};
    stored.root.children = {square};
    stored.texture_files = {0};
    StoredObject mesh;
    mesh.batches = {test::square(1.0f, -4.0f, false)};
    stored.objects = {mesh};
    FileHandleC* files[] = {&picture_file};
    ASSERT_TRUE(load_scene(importer, stored, files));
    importer.initialise(1, &demo_);

    SceneC& scene = make_scene(scene_file);
    auto& later = add_effect<SimpleEngineEffectC>(add_layer(*scene.get_composition()));
    parameter<Vector2ParameterC>(later, 0, SimpleEngineEffectC::kPosition).set_value(0, {200, 120});
    later.set_main_file(&model, 0);
    parameter<FileParameterC>(later, 1, SimpleEngineEffectC::kModel).set_time_offset(0, 1024);
    scene.initialise(1, &demo_);
    const SceneToImageC& picture = picture_of(scene_file, picture_file);

    SimpleEngineEffectC engine;
    engine.initialise(1, &demo_);
    parameter<Vector2ParameterC>(engine, 0, SimpleEngineEffectC::kPosition).set_value(0, {200, 120});
    engine.set_main_file(&model, 0);
    const Pixels pixels = frame([&] { engine.render(0); });
    EXPECT_GE(picture.get_render_count(), 1);
    // At time 0 the square is 100 pixels left of the middle; half a second later it is as far right.
    EXPECT_EQ(pixels.rgb(100, 120), kWhite);
    EXPECT_EQ(pixels.rgb(300, 120), kBlack);
}

TEST_P(MeshTextureTest, RenderedPictureShowsOnAMeshAsAStoredPictureDoes)
{
    PngImageC stored;
    ASSERT_TRUE(stored.add_picture(2, 2, 24, std::vector<uint8_t>{255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0}));
    FileHandleC stored_file;
    stored_file.set_importable(&stored);
    const Pixels expected = mesh_with(stored_file);

    FileHandleC scene, picture_file;
    quadrant_scene(scene);
    SceneToImageC& picture = picture_of(scene, picture_file);
    const Pixels rendered = mesh_with(picture_file);
    EXPECT_EQ(picture.get_render_count(), 1) << "the 3D scene brings its textures to its time";
    for (auto [x, y] : {std::pair{175, 95}, {225, 95}, {175, 145}, {225, 145}})
        EXPECT_EQ(rendered.rgb(x, y), expected.rgb(x, y)) << x << ", " << y;
    EXPECT_EQ(rendered.rgb(175, 95), kRed);
    EXPECT_EQ(rendered.rgb(225, 145), kYellow);
}

INSTANTIATE_TEST_SUITE_P(Renderers, SceneToImageRenderTest, test::kRenderers, test::renderer_name_of);
INSTANTIATE_TEST_SUITE_P(Renderers, MeshTextureTest, test::kRenderers, test::renderer_name_of);

}  // namespace
}  // namespace lumivera
