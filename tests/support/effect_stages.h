#pragma once

// Set-ups that put each registered effect class on its own headless device, one row per drawing
// path worth reaching. Tests that go through every effect share them.

#include "core/class_registry.h"
#include "core/device_context.h"
#include "params/color_parameter.h"
#include "params/file_parameter.h"
#include "params/float_parameter.h"
#include "params/int_parameter.h"
#include "params/parameter_group.h"
#include "params/vector_parameter.h"
#include "plugins/image/image_effect.h"
#include "plugins/image/png_image.h"
#include "plugins/scene/scene.h"
#include "plugins/scene/scene_effect.h"
#include "plugins/scene/scene_to_image.h"
#include "plugins/scene/shared_buffer.h"
#include "plugins/scene3d/simple_engine_effect.h"
#include "plugins/spline/spline_effect.h"
#include "plugins/spline/spline_importer.h"
#include "scene3d/scene_bytes.h"
#include "support/headless_gl.h"
#include "timeline/composition.h"
#include "timeline/demo_interface.h"
#include "timeline/effect.h"
#include "timeline/file_handle.h"
#include "timeline/layer.h"
#include "timeline/time_context.h"
#include "timeline/time_segment_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace lumivera::test {

inline constexpr int kWidth = 320;
inline constexpr int kHeight = 240;

// One effect on its own headless device, with the objects its parameters point at.
struct Stage {
    ClassRegistryC registry;
    DeviceContextC devices;
    GlDeviceDriver* device = nullptr;
    TimeContextC time{120, 4, 2};
    DemoInterfaceC demo{&registry, nullptr, &devices, &time};
    // Released before the device closes, so that pictures delete their textures in its context.
    std::vector<std::unique_ptr<ObjectC, ReleaseObject>> assets;
    std::unique_ptr<EffectC, ReleaseObject> effect;

    template <typename T>
    T& keep(T* object)
    {
        assets.emplace_back(object);
        return *object;
    }
};

// A parameter of the expected type; a mismatch throws, which fails the test.
template <typename P>
P& parameter(EffectC& effect, int group, int index)
{
    return dynamic_cast<P&>(*effect.get_parameter_group(group)->get_parameter(index));
}

// A picture whose rows are not 4-byte aligned, given to the effect as its main file. It is not
// initialised, so the first bind inside render uploads it, as after the device dropped textures.
inline void give_picture(Stage& stage, int bits_per_pixel)
{
    constexpr int kPictureWidth = 30;
    constexpr int kPictureHeight = 20;
    const int bytes = bits_per_pixel / 8;
    std::vector<uint8_t> pixels(size_t(kPictureWidth * kPictureHeight * bytes));
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 7 + 90);
    auto& picture = stage.keep(new PngImageC());
    EXPECT_TRUE(picture.add_picture(kPictureWidth, kPictureHeight, bits_per_pixel, pixels));
    auto& handle = stage.keep(new FileHandleC());
    handle.set_importable(&picture);
    stage.effect->set_main_file(&handle, 0);
}

inline void place_image(EffectC& effect)
{
    parameter<Vector2ParameterC>(effect, 0, ImageEffectC::kPosition).set_value(0, {160, 120});
    parameter<Vector2ParameterC>(effect, 0, ImageEffectC::kScale).set_value(0, {4, 4});
    parameter<FloatParameterC>(effect, 0, ImageEffectC::kRotation).set_value(0, 30.0f);
}

inline void textured_image(Stage& stage)
{
    EffectC& effect = *stage.effect;
    place_image(effect);
    give_picture(stage, 32);
    parameter<IntParameterC>(effect, 1, ImageEffectC::kWrap).set_value(0, 1);
    parameter<IntParameterC>(effect, 1, ImageEffectC::kResample).set_value(0, 1);
    parameter<Vector2ParameterC>(effect, 1, ImageEffectC::kTextureScale).set_value(0, {2, 2});
    parameter<ColorParameterC>(effect, 1, ImageEffectC::kColor).set_value(0, ColorC(1.0f, 0.5f, 0.25f));
    parameter<FloatParameterC>(effect, 1, ImageEffectC::kOpacity).set_value(0, 0.5f);
}

// A 16-bit picture gets a texture name but no image: the quad has its plain colour.
inline void sixteen_bit_image(Stage& stage)
{
    place_image(*stage.effect);
    give_picture(stage, 16);
    parameter<ColorParameterC>(*stage.effect, 1, ImageEffectC::kColor).set_value(0, ColorC(1.0f, 0.5f, 0.25f));
}

inline void flat_image(Stage& stage)
{
    place_image(*stage.effect);
    parameter<ColorParameterC>(*stage.effect, 1, ImageEffectC::kColor).set_value(0, ColorC(0.0f, 1.0f, 0.0f));
}

inline void image_without_drawing(Stage& stage)
{
    place_image(*stage.effect);
    give_picture(stage, 24);
    parameter<IntParameterC>(*stage.effect, 1, ImageEffectC::kBlend).set_value(0, 2);  // "Add"
}

// A lit, textured, environment-mapped scene drawn in two passes through a targeted camera.
inline void textured_scene(Stage& stage)
{
    auto& picture = stage.keep(new PngImageC());
    EXPECT_TRUE(picture.add_picture(2, 2, 24, std::vector<uint8_t>(12, 200)));
    auto& picture_handle = stage.keep(new FileHandleC());
    picture_handle.set_importable(&picture);
    auto& importer = stage.keep(new AseImporterC());
    auto& model = stage.keep(new FileHandleC());
    model.set_importable(&importer);

    test::StoredScene scene;
    scene.root.children.resize(3);
    scene.root.children[0].object_index = 0;
    scene.root.children[0].object_type = SceneObjectC::kMesh;
    scene.root.children[1].object_index = 1;
    scene.root.children[1].object_type = SceneObjectC::kCamera;
    scene.root.children[1].position = {0, 0, 4};
    scene.root.children[2].object_index = 2;
    scene.root.children[2].object_type = SceneObjectC::kLight;
    scene.texture_files = {0};
    test::StoredObject mesh;
    mesh.batches = {test::square(1.0f, 0.0f, true, 0), test::square(0.5f, 0.0f, false)};
    mesh.batches[0].environment = 1;
    mesh.batches[1].second_pass = 1;
    test::StoredObject camera;
    camera.type = SceneObjectC::kCamera;
    camera.target = 1;
    test::StoredObject light;
    light.type = SceneObjectC::kLight;
    scene.objects = {mesh, camera, light};
    FileHandleC* files[] = {&picture_handle};
    EXPECT_TRUE(test::load_scene(importer, scene, files));
    importer.initialise(1, &stage.demo);
    stage.effect->set_main_file(&model, 0);
    parameter<Vector2ParameterC>(*stage.effect, 0, SimpleEngineEffectC::kPosition).set_value(0, {160, 120});
}

// A straight spline along x seen from the ribbon's head, textured from a translucent picture
// (blending with the picture's alpha) or coloured by direction.
inline void spline_ribbon(Stage& stage, bool textured)
{
    auto& spline = stage.keep(new SplineImporterC());
    std::vector<SplineKnot> knots;
    for (int i = 0; i < 4; ++i) {
        const float x = float(i) * 10.0f;
        knots.push_back({{x, 0, 0}, {x - 3, 0, 0}, {x + 3, 0, 0}});
    }
    spline.set_knots(knots);
    auto& handle = stage.keep(new FileHandleC());
    handle.set_importable(&spline);
    stage.effect->set_main_file(&handle, 0);
    parameter<Vector2ParameterC>(*stage.effect, 0, SplineEffectC::kPosition).set_value(0, {160, 120});
    // The spline's own time puts the head at 40 sixteenths; the ribbon runs from 16.
    parameter<FileParameterC>(*stage.effect, 1, SplineEffectC::kSpline).set_time_offset(0, 32 * 40);
    if (textured) {
        auto& picture = stage.keep(new PngImageC());
        EXPECT_TRUE(picture.add_picture(2, 2, 32, std::vector<uint8_t>(16, 200)));
        auto& picture_handle = stage.keep(new FileHandleC());
        picture_handle.set_importable(&picture);
        parameter<FileParameterC>(*stage.effect, 1, SplineEffectC::kTexture).set_file(0, &picture_handle);
    }
}

inline void coloured_ribbon(Stage& stage)
{
    spline_ribbon(stage, false);
}

// The picture is modulated by black, so on a black frame nothing shows.
inline void textured_ribbon(Stage& stage)
{
    spline_ribbon(stage, true);
}

inline void tunnel(Stage& stage)
{
    parameter<Vector2ParameterC>(*stage.effect, 0, SplineEffectC::kPosition).set_value(0, {160, 120});
}

// A scene file gives the camera: a targeted camera culls by its handedness; a scene file
// without a scene stops the frame after the depth set-up.
inline void ribbon_through_scene_camera(Stage& stage, bool with_scene)
{
    spline_ribbon(stage, false);
    auto& importer = stage.keep(new AseImporterC());
    auto& model = stage.keep(new FileHandleC());
    model.set_importable(&importer);
    if (with_scene) {
        test::StoredScene scene;
        scene.root.children.resize(2);
        scene.root.children[0].object_index = 0;
        scene.root.children[0].object_type = SceneObjectC::kCamera;
        scene.root.children[0].position = {20, 0, 60};
        scene.root.children[1].position = {20, 0, 0};
        test::StoredObject camera;
        camera.type = SceneObjectC::kCamera;
        camera.target = 2;
        scene.objects = {camera};
        EXPECT_TRUE(test::load_scene(importer, scene, {}));
        importer.initialise(1, &stage.demo);
    }
    parameter<FileParameterC>(*stage.effect, 1, SplineEffectC::kScene).set_file(0, &model);
}

inline void scene_camera(Stage& stage)
{
    ribbon_through_scene_camera(stage, true);
}
inline void scene_without_scene(Stage& stage)
{
    ribbon_through_scene_camera(stage, false);
}

// A 320 x 240 scene of a translucent textured picture and a lit 3D scene, initialised, in a file.
inline FileHandleC& nested_scene(Stage& stage)
{
    auto& scene = stage.keep(new SceneC());
    CompositionC& nested = *scene.get_composition();
    nested.set_size(kWidth, kHeight);
    nested.set_length(1000);
    nested.set_background_colour(0.2f, 0.4f, 0.6f, 1.0f);
    auto* layer = new LayerC();
    layer->get_time_segments()->add_key(0);
    layer->get_time_segments()->add_key(1 << 30);
    nested.add_layer(layer);
    for (auto set_up : {textured_image, textured_scene}) {
        const ClassId id = set_up == textured_image ? ImageEffectC::kClassId : SimpleEngineEffectC::kClassId;
        auto* effect = stage.registry.create_as<EffectC>(id);
        effect->get_time_segments()->add_key(0);
        effect->get_time_segments()->add_key(1 << 30);
        layer->add_effect(effect);
        // The set-ups work on the stage's effect: lend it this one for the moment.
        std::unique_ptr<EffectC, ReleaseObject> own(stage.effect.release());
        stage.effect.reset(effect);
        set_up(stage);
        (void)stage.effect.release();
        stage.effect = std::move(own);
    }
    scene.initialise(1, &stage.demo);
    auto& handle = stage.keep(new FileHandleC());
    handle.set_importable(&scene);
    return handle;
}

inline void nested_composition(Stage& stage)
{
    FileHandleC& scene = nested_scene(stage);
    stage.effect->set_main_file(&scene, 0);
    parameter<Vector2ParameterC>(*stage.effect, 0, SceneEffectC::kPosition).set_value(0, {160, 120});
    parameter<Vector2ParameterC>(*stage.effect, 0, SceneEffectC::kScale).set_value(0, {0.75f, 0.75f});
}

inline void scene_effect_without_scene(Stage& stage)
{
    parameter<Vector2ParameterC>(*stage.effect, 0, SceneEffectC::kPosition).set_value(0, {160, 120});
}

// An image effect showing a rendered picture of the nested scene, the picture's own buffer or a
// shared one: the render happens in the middle of the image effect's drawing.
inline void rendered_picture(Stage& stage, bool shared)
{
    FileHandleC& scene = nested_scene(stage);
    auto& picture = stage.keep(new SceneToImageC());
    picture.set_scene_file(&scene);
    if (shared) {
        auto& buffer = stage.keep(new SharedBufferC());
        buffer.set_size(256, 256);
        buffer.initialise(1, &stage.demo);
        auto& buffer_file = stage.keep(new FileHandleC());
        buffer_file.set_importable(&buffer);
        picture.set_shared_buffer_file(&buffer_file);
    }
    picture.initialise(1, &stage.demo);
    auto& handle = stage.keep(new FileHandleC());
    handle.set_importable(&picture);
    place_image(*stage.effect);
    stage.effect->set_main_file(&handle, 0);
}

inline void own_rendered_picture(Stage& stage)
{
    rendered_picture(stage, false);
}
inline void shared_rendered_picture(Stage& stage)
{
    rendered_picture(stage, true);
}

// One representative set-up of an effect class. Every registered effect class needs at least
// one row here; a new effect adds rows with set-ups that reach its drawing paths.
struct Scene {
    ClassId class_id;
    const char* name;
    void (*set_up)(Stage&);
    bool draws;  // the frame must show something, proof that the set-up reached the drawing
};

inline const Scene kScenes[] = {
    {ImageEffectC::kClassId, "textured picture, repeated, translucent", textured_image, true},
    {ImageEffectC::kClassId, "flat square without picture", flat_image, true},
    {ImageEffectC::kClassId, "blend choice that draws nothing", image_without_drawing, false},
    {SimpleEngineEffectC::kClassId, "textured two-pass scene through a targeted camera", textured_scene, true},
    {SplineEffectC::kClassId, "ribbon coloured by direction", coloured_ribbon, true},
    {SplineEffectC::kClassId, "ribbon textured from a translucent picture", textured_ribbon, false},
    {SplineEffectC::kClassId, "tunnel without a spline", tunnel, true},
    {SplineEffectC::kClassId, "ribbon through a targeted scene camera", scene_camera, true},
    {SplineEffectC::kClassId, "scene file without a scene", scene_without_scene, false},
    {SceneEffectC::kClassId, "nested picture and 3D scene fitted into a rectangle", nested_composition, true},
    {SceneEffectC::kClassId, "no scene file", scene_effect_without_scene, false},
    {ImageEffectC::kClassId, "picture rendered from a nested scene into its own buffer", own_rendered_picture, true},
    {ImageEffectC::kClassId, "picture rendered from a nested scene into a shared buffer", shared_rendered_picture,
     true},
};

}  // namespace lumivera::test
