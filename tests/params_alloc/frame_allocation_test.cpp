// Once a demo runs, a frame of any effect allocates nothing: no strings, no buffers grown per
// frame, no driver objects made and dropped. (The software GL driver allocates inside its draw
// calls; that is its business, so frames count the allocations of C++ code only.) Every registered effect class is
// drawn in whole frames, as the application draws them, after a few frames that let caches fill.
#include "allocation_counter.h"
#include "plugins/builtin_classes.h"
#include "app/player_clock.h"
#include "app/player_overlay.h"
#include "core/class_descriptor.h"
#include "core/class_registry.h"
#include "support/effect_stages.h"
#include "support/headless_gl.h"
#include "timeline/composition.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace lumivera {
namespace {

using test::AllocationScope;

void draw_frame(GlDeviceDriver& device, EffectC& effect, int32_t time)
{
    device.activate();
    device.clear(DeviceDriverC::kClearColor | DeviceDriverC::kClearDepth | DeviceDriverC::kClearStencil,
                 ColorC(0.0f, 0.0f, 0.0f), 1.0f, 0);
    if (!device.begin_draw()) return;
    device.push_state();
    effect.render(time);
    device.pop_state();
    device.end_draw();
    device.present();
}

long allocations_per_frame(const test::Scene& scene, RendererChoice renderer)
{
    test::Stage stage;
    register_all_classes(stage.registry);
    test::DevicePtr owned =
        test::open_headless_device(test::kWidth, test::kHeight, float(test::kWidth), float(test::kHeight), renderer);
    if (!owned) return -1;
    GlDeviceDriver& device = *owned;
    stage.device = owned.get();
    stage.devices.add(owned.release());
    stage.effect.reset(stage.registry.create_as<EffectC>(scene.class_id));
    if (!stage.effect) return -1;
    stage.effect->initialise(1, &stage.demo);
    scene.set_up(stage);

    constexpr int kWarmUp = 3;
    constexpr int kCounted = 8;
    int32_t time = 0;
    for (int i = 0; i < kWarmUp; ++i, time += 40) draw_frame(device, *stage.effect, time);
    AllocationScope scope;
    for (int i = 0; i < kCounted; ++i, time += 40) draw_frame(device, *stage.effect, time);
    return scope.count();
}

class FrameAllocation : public test::RendererTest {};

TEST_P(FrameAllocation, NoEffectAllocatesInASteadyFrame)
{
    ClassRegistryC registry;
    register_all_classes(registry);
    for (int i = 0; i < registry.get_class_count(); ++i) {
        const ClassDescriptorC* descriptor = registry.get_class(i);
        if (!descriptor || descriptor->get_kind() != ClassDescriptorC::kEffect) continue;
        bool covered = false;
        for (const test::Scene& scene : test::kScenes)
            covered = covered || scene.class_id == descriptor->get_class_id();
        EXPECT_TRUE(covered) << "effect class \"" << descriptor->get_name() << "\" has no set-up";
    }
    for (const test::Scene& scene : test::kScenes) {
        SCOPED_TRACE(scene.name);
        EXPECT_EQ(allocations_per_frame(scene, renderer()), 0);
    }
}

// Making the context current again when it already is costs the driver allocations every frame.
TEST_P(FrameAllocation, ActivatingTheCurrentDeviceAllocatesNothingAtAll)
{
    test::DevicePtr device = open_device(test::kWidth, test::kHeight, float(test::kWidth), float(test::kHeight));
    ASSERT_TRUE(device);
    device->activate();
    AllocationScope scope;
    for (int i = 0; i < 8; ++i) device->activate();
    EXPECT_EQ(scope.count(), 0);
    if (scope.any() < 0) GTEST_SKIP() << "malloc is not counted under a sanitizer";
    EXPECT_EQ(scope.any(), 0);
}

// The player's overlay keeps its texture, pixels and text between frames: drawn over frames whose
// text holds still (paused), it allocates nothing.
TEST_P(FrameAllocation, TheShownOverlayAllocatesNothingInASteadyFrame)
{
    test::DevicePtr device = open_device(test::kWidth, test::kHeight, float(test::kWidth), float(test::kHeight));
    ASSERT_TRUE(device);
    CompositionC composition;
    composition.set_tempo(120, 4, 2);
    composition.set_length(2048 * 60);
    composition.add_marker(0, "a marker with a name longer than a short string holds", 0);
    PlayerClock clock("", {});
    clock.start(composition);
    clock.toggle_pause();
    std::ostringstream err;
    PlayerOverlay overlay(composition, clock, Diagnostics(err));
    overlay.toggle();
    ASSERT_TRUE(overlay.is_visible()) << err.str();
    for (int i = 0; i < 3; ++i) overlay.draw_over(*device, 4096);
    AllocationScope scope;
    for (int i = 0; i < 8; ++i) {
        device->activate();
        overlay.draw_over(*device, 4096);
    }
    EXPECT_EQ(scope.count(), 0);
    overlay.release_gl();
}

INSTANTIATE_TEST_SUITE_P(Renderers, FrameAllocation, test::kRenderers, test::renderer_name_of);

}  // namespace
}  // namespace lumivera
