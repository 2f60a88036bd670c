// A document whose nested scene, rendered picture and 3D texture refer to each other in a cycle
// loads and draws: the nesting limits end every cycle, so each frame is finite work.

#include "app/application.h"
#include "plugins/builtin_classes.h"
#include "app/frame_sink.h"
#include "app/schedule_clock.h"
#include "core/class_registry.h"
#include "plugins/scene/nested_render.h"
#include "support/cycle_document.h"
#include "support/headless_gl.h"
#include "support/temp_files.h"

#include <gtest/gtest.h>

namespace lumivera {
namespace {

class CountFrames final : public FrameSink {
public:
    bool take_frame(DeviceDriverC&, size_t, int32_t) override
    {
        EXPECT_EQ(NestedRenderLevel::current_depth(), 0);
        ++frames;
        return true;
    }
    int frames = 0;
};

class SceneCycle : public test::RendererTest {};

TEST_P(SceneCycle, ScenesPicturesAndTexturesReferringToEachOtherLoadAndDraw)
{
    test::TempDir dir;
    const std::string path = dir.file("cycle.dmo");
    {
        ClassRegistryC registry;
        Document document(registry);
        ASSERT_TRUE(test::fill_cycle_document(document, dir.file("scratch.l3d")));
        ASSERT_EQ(document.save(path), kOk);
    }

    ApplicationC application;
    register_builtin_classes(application.get_class_registry());
    application.init(nullptr);
    ASSERT_EQ(application.load(path), 0) << application.get_failure_report();
    application.set_display({DisplayOptions::kHeadless, 64, 48, renderer()});
    // Times inside and past the nested length, so that the nested time wraps.
    ScheduleClock clock({0, 300, 1100, 2047});
    CountFrames frames;
    application.set_clock(&clock);
    application.set_frame_sink(&frames);
    EXPECT_EQ(application.run(), 0);
    EXPECT_EQ(frames.frames, 4);
    EXPECT_EQ(application.get_frames_drawn(), 4);
}

INSTANTIATE_TEST_SUITE_P(Renderers, SceneCycle, test::kRenderers, test::renderer_name_of);

}  // namespace
}  // namespace lumivera
