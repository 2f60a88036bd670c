// Every effect class the application registers is drawn in a frame set up as the application
// sets it up, and must leave GL as the device expects it before the next effect.
//
// What "as expected" means: GL state the device does not track is exactly as the effect found
// it. Two kinds of state the device does track, and an effect may leave them changed as long as
// GL agrees with the device's record, because the next effect and the end of the frame work
// from that record:
// - the capability cache (blend, scissor test, 2D texturing, depth test): effects switch these
//   through the device; pop_state restores them by comparing cache entries, so one switched
//   behind the cache's back would stay wrong for the rest of the run;
// - the viewport's placement (the projection, an identity model-view matrix and the scissor
//   box): every effect places itself through the viewport before drawing, and pop_state pops
//   both matrices at the end of the frame.
// The depth of the capability stack and of each matrix stack must not change.
// Every check reads the state through the fixed-function seam, on each renderer; on GL ES 1.1
// the driver's own state must also agree with the seam's record after every effect.

#include "plugins/builtin_classes.h"
#include "core/class_descriptor.h"
#include "core/class_registry.h"
#include "support/effect_stages.h"
#include "support/es1_gl_state.h"
#include "support/gl_state.h"
#include "support/headless_gl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace lumivera {
namespace {

using test::kHeight;
using test::kScenes;
using test::kWidth;
using test::Scene;
using test::Stage;

bool shows_anything(const test::Pixels& pixels)
{
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
            if (pixels.rgb(x, y) != std::array<uint8_t, 3>{0, 0, 0}) return true;
    return false;
}

void check_scene(const Scene& scene, RendererChoice renderer)
{
    Stage stage;
    register_all_classes(stage.registry);
    test::DevicePtr owned = test::open_headless_device(kWidth, kHeight, float(kWidth), float(kHeight), renderer);
    ASSERT_TRUE(owned);
    GlDeviceDriver& device = *owned;
    stage.device = owned.get();
    stage.devices.add(owned.release());
    stage.effect.reset(stage.registry.create_as<EffectC>(scene.class_id));
    ASSERT_TRUE(stage.effect);
    stage.effect->initialise(1, &stage.demo);
    scene.set_up(stage);

    // The frame as the application draws it, up to the first effect.
    device.activate();
    device.clear(DeviceDriverC::kClearColor | DeviceDriverC::kClearDepth | DeviceDriverC::kClearStencil,
                 ColorC(0.0f, 0.0f, 0.0f), 1.0f, 0);
    ASSERT_TRUE(device.begin_draw());
    device.push_state();
    FixedFunction& gl = FixedFunction::current();
    ASSERT_EQ(device.get_renderer(), renderer == RendererChoice::kEs1 ? RendererKind::kEs1 : RendererKind::kEs2);
    ASSERT_EQ(gl.take_error(), gl::kNoError) << "before the effect";
    const test::GlState before = test::capture_gl_state();
    const test::GlState recorded = test::device_recorded_state(device);
    ASSERT_EQ(test::describe_changes(recorded, before), "") << "the frame starts with GL off the device's record";
    const int enable_depth = device.get_enable_state_depth();

    stage.effect->render(0);

    EXPECT_EQ(gl.take_error(), gl::kNoError);
    const test::GlState after = test::capture_gl_state();
    if (renderer == RendererChoice::kEs1) {
        EXPECT_EQ(test::describe_changes(after, test::capture_es1_gl_state()), "")
            << "GL ES 1.1 differs from the seam's record (record -> GL)";
    }
    // Depth writes may be left off: the device's own frame end leaves them so, and the next
    // frame's clear turns them back on.
    std::vector<std::string> untracked_skip = recorded.names();
    if (const std::string* mask = after.find("GL_DEPTH_WRITEMASK"); mask && *mask == "off")
        untracked_skip.push_back("GL_DEPTH_WRITEMASK");
    EXPECT_EQ(test::describe_changes(before, after, untracked_skip), "")
        << "state the device does not track changed (before -> after)";
    EXPECT_EQ(test::describe_changes(test::device_recorded_state(device), after), "")
        << "GL differs from the device's record (record -> GL)";
    EXPECT_EQ(device.get_enable_state_depth(), enable_depth);
    EXPECT_EQ(shows_anything(test::read_back(device)), scene.draws);
    device.pop_state();
    device.end_draw();
}

class EffectGlState : public test::RendererTest {};

TEST_P(EffectGlState, EveryRegisteredEffectLeavesTheStateTheDeviceExpects)
{
    ClassRegistryC registry;
    register_all_classes(registry);
    std::vector<const ClassDescriptorC*> effects;
    for (int i = 0; i < registry.get_class_count(); ++i) {
        const ClassDescriptorC* descriptor = registry.get_class(i);
        if (descriptor && descriptor->get_kind() == ClassDescriptorC::kEffect &&
            registry.find(descriptor->get_class_id()) == descriptor)
            effects.push_back(descriptor);
    }
    ASSERT_FALSE(effects.empty());

    for (const Scene& scene : kScenes) {
        const bool registered = std::any_of(effects.begin(), effects.end(), [&](const ClassDescriptorC* d) {
            return d->get_class_id() == scene.class_id;
        });
        EXPECT_TRUE(registered) << "scene \"" << scene.name
                                << "\" names an effect class the application does not register"
                                << scene.class_id.to_string();
    }

    for (const ClassDescriptorC* effect : effects) {
        int scenes = 0;
        for (const Scene& scene : kScenes) {
            if (scene.class_id != effect->get_class_id()) continue;
            ++scenes;
            SCOPED_TRACE(std::string(effect->get_name()) + ": " + scene.name);
            check_scene(scene, renderer());
        }
        EXPECT_GT(scenes, 0) << "effect class \"" << effect->get_name() << "\"" << effect->get_class_id().to_string()
                             << " has no scene: add a set-up for it to kScenes";
    }
}

INSTANTIATE_TEST_SUITE_P(Renderers, EffectGlState, test::kRenderers, test::renderer_name_of);

}  // namespace
}  // namespace lumivera
