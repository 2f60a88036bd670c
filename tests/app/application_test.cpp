/*
 * Tests the desktop application's run of a saved document, from loading through the frames it
 * draws to the failures it reports. write_document saves a 640 x 480 red composition holding one
 * QuadEffectC, which paints a green quad over the picture and records in static vectors each time
 * and frame number it is handed. run_headless loads that file into a fresh ApplicationC on a 400 x
 * 240 headless display, optionally driven by a ScheduleClock of given times, with a FrameSink
 * reading back each frame and an overlay, then runs it to the end. The static records are shared
 * by every test, so each fixture's SetUp clears them first. Other tests make the device fail, hand
 * the player unloadable files and check the messages on stderr, and check module_directory on
 * sample paths.
 */
#include "app/application.h"
#include "app/entry_point.h"
#include "app/frame_overlay.h"
#include "app/frame_sink.h"
#include "app/schedule_clock.h"
#include "core/class_descriptor.h"
#include "core/class_ids.h"
#include "core/device_context.h"
#include "core/viewport.h"
#include "gldevice/gl_device_driver.h"
#include "platform/platform_window.h"
#include "support/headless_gl.h"
#include "support/temp_files.h"
#include "support/test_classes.h"
#include "timeline/composition.h"
#include "timeline/demo_interface.h"
#include "timeline/document.h"
#include "timeline/layer.h"
#include "timeline/time_context.h"
#include "timeline/time_segment_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumivera {
namespace {

using test::TempDir;

constexpr ClassId kQuadEffectClassId{0x7e570010, 1};

// Draws a green quad over the whole picture and records what the run handed it.
class QuadEffectC : public test::TestEffectC {
public:
    // Static, because the effect that renders is the one the registry creates when the document
    // loads, not the one write_document built; reset clears these before each test.
    static inline std::vector<int32_t> times;
    static inline std::vector<int32_t> frame_numbers;
    // When set, the first render posts a left-button-down to the device's window, which
    // TapDuringTheFirstFrameEndsTheRun expects to end the run after one frame.
    static inline bool tap_on_first_render = false;

    ObjectC* create() override { return new QuadEffectC(); }
    ClassId get_class_id() const override { return kQuadEffectClassId; }
    void render(int32_t time) override
    {
        times.push_back(time);
        DemoInterfaceC* demo = get_demo_interface();
        // The time context's frame number, checked frame by frame in
        // FrameNumbersRunOneToHundredThenZeroToHundred.
        frame_numbers.push_back(demo->get_time_context()->get_frame_number());
        auto* device = dynamic_cast<DeviceDriverC*>(
            demo->get_device_context()->find_by_super_class_id(super_class::kGraphicsDevice));
        const BBox2C picture({0.0f, 0.0f}, {640.0f, 480.0f});
        // Orthographic view of the 640 x 480 picture with top at 0 and bottom at 480, so the
        // rectangle below covers the whole picture whatever size the window is.
        device->query_viewport()->set_ortho(picture, 0.0f, 640.0f, 480.0f, 0.0f, -1.0f, 1.0f);
        test::draw_rect(0.0f, 0.0f, 640.0f, 480.0f, 0.0f, 1.0f, 0.0f);
        // times holds one entry right after the push above only on the first render.
        if (tap_on_first_render && times.size() == 1) device->get_window()->post_message(message::kLeftButtonDown);
    }
    static void reset()
    {
        times.clear();
        frame_numbers.clear();
        tap_on_first_render = false;
    }
};

// Ties the effect's class id to its kind and super class, so the registry can create the effect
// again when the saved document is loaded.
const SimpleClassDescriptor<QuadEffectC> kQuadEffectDescriptor{
    {ClassDescriptorC::kEffect, kQuadEffectClassId, super_class::kEffect, "Quad", "a full-picture quad"}};

void register_classes(ClassRegistryC& registry)
{
    // Writer and runner register the same classes: the saved document holds a GL device and the
    // quad effect, and loading needs both.
    registry.register_class(GlDeviceDriver::descriptor());
    registry.register_class(&kQuadEffectDescriptor);
}

// A 640 x 480 red composition of `length` ticks with one quad effect active throughout.
std::string write_document(const TempDir& dir, int32_t length)
{
    ClassRegistryC registry;
    register_classes(registry);
    Document document(registry);
    CompositionC& composition = document.get_composition();
    composition.set_size(640, 480);
    composition.set_length(length);
    composition.set_background_colour(1.0f, 0.0f, 0.0f, 1.0f);
    auto* layer = new LayerC();
    // Keys at 0 and 1 << 30 keep layer and effect active from the start through every length used
    // in these tests, the longest being 1 << 30.
    layer->get_time_segments()->add_key(0);
    layer->get_time_segments()->add_key(1 << 30);
    auto* effect = new QuadEffectC();
    effect->get_time_segments()->add_key(0);
    effect->get_time_segments()->add_key(1 << 30);
    layer->add_effect(effect);
    composition.add_layer(layer);
    // The document carries its own graphics device, which the run looks up and opens.
    document.get_device_context().add(static_cast<DeviceInterfaceC*>(registry.create(GlDeviceDriver::kClassId)));
    const std::string path = dir.file("demo.dmo");
    // EXPECT rather than ASSERT, since gtest's ASSERT can only be used in functions returning
    // void.
    EXPECT_EQ(document.save(path), kOk);
    return path;
}

struct RunResult {
    int result = 0;
    int frames = 0;
    std::vector<test::Pixels> pixels;
};

// Loads and runs the document headless at 400 x 240, from `times` when given, else on the clock.
RunResult run_headless(const std::string& path, std::vector<int32_t> times, bool scheduled = true,
                       bool read_pixels = false, FrameOverlay* overlay = nullptr,
                       RendererChoice renderer = RendererChoice::kAuto)
{
    RunResult run;
    ApplicationC application;
    register_classes(application.get_class_registry());
    EXPECT_TRUE(application.init(nullptr));
    EXPECT_EQ(application.load(path), 0) << application.get_failure_report();
    application.set_display({DisplayOptions::kHeadless, 400, 240, renderer});
    // Keeps every frame it is given.
    struct KeepFrames final : FrameSink {
        std::vector<test::Pixels>& pixels;
        explicit KeepFrames(std::vector<test::Pixels>& kept) : pixels(kept) {}
        // Returning true lets the run go on to the next frame.
        bool take_frame(DeviceDriverC& device, size_t, int32_t) override
        {
            pixels.push_back(test::read_back(device));
            return true;
        }
    } keep(run.pixels);
    // The schedule is made either way but attached only when scheduled; otherwise the application
    // keeps its own clock. A schedule's run ends after its last time.
    ScheduleClock schedule(std::move(times));
    if (scheduled) application.set_clock(&schedule);
    if (read_pixels) application.set_frame_sink(&keep);
    // Null leaves the run without an overlay.
    application.set_overlay(overlay);
    run.result = application.run();
    run.frames = application.get_frames_drawn();
    return run;
}

class ApplicationTest : public ::testing::Test {
protected:
    void SetUp() override { QuadEffectC::reset(); }
    TempDir dir_;
};

// The frames themselves, on each renderer.
class ApplicationFrameTest : public test::RendererTest {
protected:
    void SetUp() override { QuadEffectC::reset(); }
    TempDir dir_;
};

TEST_P(ApplicationFrameTest, FrameIsClearedAndTheLayoutLetterboxed)
{
    // Two scheduled frames, at ticks 0 and 1000, with pixels read back on this suite's renderer.
    const RunResult run =
        run_headless(write_document(dir_, 4096), {0, 1000}, true, /*read_pixels=*/true, nullptr, renderer());
    ASSERT_EQ(run.result, 0);
    ASSERT_EQ(run.pixels.size(), 2u);
    EXPECT_EQ(QuadEffectC::times, (std::vector<int32_t>{0, 1000}));
    const test::Pixels& frame = run.pixels[0];
    ASSERT_EQ(frame.width, 400);
    // The 640 x 480 picture fills pixels 40..359; the bars keep the background colour.
    using Rgb = std::array<uint8_t, 3>;
    // Top, middle and bottom rows: the bars run the full height.
    for (int y : {0, 120, 239}) {
        EXPECT_EQ(frame.rgb(0, y), (Rgb{255, 0, 0}));
        EXPECT_EQ(frame.rgb(39, y), (Rgb{255, 0, 0}));
        EXPECT_EQ(frame.rgb(40, y), (Rgb{0, 255, 0}));
        EXPECT_EQ(frame.rgb(359, y), (Rgb{0, 255, 0}));
        EXPECT_EQ(frame.rgb(360, y), (Rgb{255, 0, 0}));
        EXPECT_EQ(frame.rgb(399, y), (Rgb{255, 0, 0}));
    }
}

// The overlay belongs to the window a person watches: headless frames (what render writes) never
// have it drawn over them.
TEST_P(ApplicationFrameTest, HeadlessFramesNeverGetTheOverlay)
{
    struct CountingOverlay final : FrameOverlay {
        int calls = 0;
        void draw_over(DeviceDriverC&, int32_t) override { ++calls; }
        // Releasing GL counts too, so a headless run that touched the overlay at all would show.
        void release_gl() override { ++calls; }
    } overlay;
    const RunResult run = run_headless(write_document(dir_, 4096), {0, 1000}, true, true, &overlay, renderer());
    ASSERT_EQ(run.result, 0);
    EXPECT_EQ(run.pixels.size(), 2u);
    EXPECT_EQ(overlay.calls, 0);
}

INSTANTIATE_TEST_SUITE_P(Renderers, ApplicationFrameTest, test::kRenderers, test::renderer_name_of);

TEST_F(ApplicationTest, CompositionOfLengthZeroDrawsNoFrame)
{
    // Unscheduled: the application's own clock, which on a zero-length composition draws nothing
    // at all.
    const RunResult run = run_headless(write_document(dir_, 0), {}, /*scheduled=*/false);
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(run.frames, 0);
    EXPECT_TRUE(QuadEffectC::times.empty());
}

TEST_F(ApplicationTest, FrameNumbersRunOneToHundredThenZeroToHundred)
{
    std::vector<int32_t> times(230, 0);
    const RunResult run = run_headless(write_document(dir_, 4096), times);
    ASSERT_EQ(QuadEffectC::frame_numbers.size(), 230u);
    for (size_t i = 0; i < 230; ++i) {
        // The first 100 frames count 1 to 100, then the numbers wrap every 101 frames from 0:
        // frame 99 is 100, frame 100 is 0, frame 200 is 100 and frame 201 is 0.
        const int32_t expected = i < 100 ? int32_t(i) + 1 : int32_t((i - 100) % 101);
        ASSERT_EQ(QuadEffectC::frame_numbers[i], expected) << "frame " << i;
    }
}

// A host that calls back once per frame gets the frames run would draw, one per call.
TEST_F(ApplicationTest, RunFrameDrawsOneFrameACallUntilTheClockEnds)
{
    ApplicationC application;
    register_classes(application.get_class_registry());
    ASSERT_TRUE(application.init(nullptr));
    ASSERT_EQ(application.load(write_document(dir_, 4096)), 0) << application.get_failure_report();
    application.set_display({DisplayOptions::kHeadless, 400, 240});
    ScheduleClock schedule({10, 20, 30});
    application.set_clock(&schedule);
    // run_frame draws only between begin_run and end_run; after the third of the three scheduled
    // times it returns false.
    EXPECT_FALSE(application.run_frame());  // nothing runs before begin_run
    ASSERT_TRUE(application.begin_run());
    for (int frame = 1; frame <= 3; ++frame) {
        EXPECT_TRUE(application.run_frame()) << frame;
        EXPECT_EQ(application.get_frames_drawn(), frame);
    }
    EXPECT_FALSE(application.run_frame());
    application.end_run();
    EXPECT_EQ(QuadEffectC::times, (std::vector<int32_t>{10, 20, 30}));
    EXPECT_FALSE(application.run_frame());
}

TEST_F(ApplicationTest, TapDuringTheFirstFrameEndsTheRun)
{
    QuadEffectC::tap_on_first_render = true;
    // A length of 1 << 30 leaves the tap as the only thing that ends the run, after exactly one
    // frame.
    const RunResult run = run_headless(write_document(dir_, 1 << 30), {}, /*scheduled=*/false);
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(run.frames, 1);
}

// A graphics device whose window cannot be opened.
class FailingDeviceC : public DeviceDriverC {
public:
    ObjectC* create() override { return new FailingDeviceC(); }
    ClassId get_class_id() const override { return {0, 0x2710}; }
    const char* get_name() const override { return "Failing Device"; }
    // init always fails, which the run reports and answers with -1.
    bool init(void*, PlatformWindow*, int, int, int, int, int, DeviceChangeHandlerC*) override { return false; }
    void close_window() override {}
    void present() override {}
    void activate() override {}
    PlatformWindow* get_window() const override { return nullptr; }
    bool configure() override { return false; }
    bool set_fullscreen(int, int, int) override { return false; }
    bool set_windowed() override { return false; }
    void clear(uint32_t, const ColorC&, float, int) override {}
    bool begin_draw() override { return false; }
    void end_draw() override {}
    void push_state() override {}
    void pop_state() override {}
    void set_viewport(int, int, int, int) override {}
    RenderBufferC* create_render_buffer() override { return nullptr; }
    void set_size(int, int) override {}
    RenderBufferC* get_viewport_listener() const override { return nullptr; }
    void reserved() override {}
    RenderBufferC* set_render_target(RenderBufferC*) override { return nullptr; }
    RenderBufferC* get_render_target() const override { return nullptr; }
    void push_enable_state() override {}
    void enable(uint32_t) override {}
    void disable(uint32_t) override {}
    void pop_enable_state() override {}
};

TEST_F(ApplicationTest, DeviceThatCannotOpenFailsTheRunWithItsMessage)
{
    // Static, so the descriptor whose address each registry takes outlives every application in
    // the loop.
    static const SimpleClassDescriptor<FailingDeviceC> failing{
        {ClassDescriptorC::kDeviceDriver, {0, 0x2710}, super_class::kGraphicsDevice, "Failing", "fails"}};
    const std::string path = write_document(dir_, 4096);
    // A fresh application for each display kind; the message names which kind failed to open.
    for (auto kind : {DisplayOptions::kFullscreen, DisplayOptions::kWindowed}) {
        ApplicationC application;
        application.get_class_registry().register_class(&failing);
        application.get_class_registry().register_class(&kQuadEffectDescriptor);
        application.init(nullptr);
        ASSERT_EQ(application.load(path), 0);
        application.set_display({kind, 0, 0});
        testing::internal::CaptureStderr();
        EXPECT_EQ(application.run(), -1);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, kind == DisplayOptions::kFullscreen
                           ? "Error: Could not initialise graphics device (init fullscreen).\n"
                           : "Error: Could not initialise graphics device (init windowed).\n");
    }
}

TEST_F(ApplicationTest, PlayerFailsOnADocumentItCannotLoad)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* message;
    };
    // missing.dmo has no bytes, so it is never written and cannot be opened; wrong.dmo holds plain
    // text in place of a document.
    const Case cases[] = {
        {"missing.dmo", {}, "Load Error: Cannot open file for input.\n"},
        {"wrong.dmo",
         {'n', 'o', 't', ' ', 'a', ' ', 'd', 'e', 'm', 'o', ' ', 'f', 'i', 'l', 'e'},
         "Load Error: File is in wrong format.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir_.file(c.name);
        // Empty bytes leave the file absent, which gives the open failure.
        if (!c.bytes.empty()) test::write_bytes(path, c.bytes);
        PlayerOptions options;
        options.document = path;
        options.display.kind = DisplayOptions::kHeadless;
        testing::internal::CaptureStderr();
        // run_player loads and runs from options alone; -1 on a load failure.
        EXPECT_EQ(run_player(options), -1);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_NE(err.find("Load Error: Failed to load file \"demo.dmo\"\n"), std::string::npos) << err;
    }
}

// module_directory keeps everything up to and including the last '/' or '\\', so mixed separators
// work; with none after the first character it returns the whole path, and an empty path stays
// empty.
TEST(ModuleDirectory, KeepsTheSeparatorOrTheWholePath)
{
    struct Case {
        const char* path;
        const char* directory;
    };
    const Case cases[] = {
        {"\\Program Files\\Lumivera\\player.exe", "\\Program Files\\Lumivera\\"},
        {"/usr/local/bin/lumivera", "/usr/local/bin/"},
        {"mixed/dir\\player.exe", "mixed/dir\\"},
        {"player.exe", "player.exe"},  // no separator: the whole path
        {"/player", "/player"},        // the first character is never taken as a separator
        {"", ""},
    };
    // Each case's path goes into the failure message, so a mismatch shows which input failed.
    for (const Case& c : cases) EXPECT_EQ(module_directory(c.path), c.directory) << c.path;
}

}  // namespace
}  // namespace lumivera
