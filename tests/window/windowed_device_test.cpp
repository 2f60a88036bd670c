/*
 * Tests the windowed path of GlDeviceDriver against a live X display: opening a window, clearing
 * and reading back pixels, input that ends the demo, and switching between full screen and
 * windowed. The suite keeps the SDL video subsystem up from SetUpTestSuite to TearDownTestSuite.
 * SetUp fails each test separately when DISPLAY is unset. Each test builds its device through
 * open(), which sets a 640x480 picture before init. pump_until_quit then drains the window's queue
 * the way the frame loop does.
 */
#include "support/headless_gl.h"

#include "platform/platform_window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace lumivera {
namespace {

using DevicePtr = std::unique_ptr<GlDeviceDriver, ReleaseObject>;

// Needs an X display (run under xvfb-run); fails without one.
class WindowedDevice : public testing::Test {
protected:
    // Holds one connection to the X server for the whole suite. Xvfb resets itself when its
    // last client leaves, and a window opened during that reset cannot connect.
    static void SetUpTestSuite()
    {
        const char* display = std::getenv("DISPLAY");
        // Without a display this returns quietly and leaves holds_video_ false, so the per-test
        // SetUp reports the failure instead.
        if (!display || !*display) return;
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_OVERRIDE);
        // SDL_InitSubSystem returns 0 on success, so teardown only quits a subsystem this suite
        // actually started.
        holds_video_ = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    }
    static void TearDownTestSuite()
    {
        if (holds_video_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        holds_video_ = false;
    }
    static inline bool holds_video_ = false;

    void SetUp() override
    {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display)
            FAIL() << "no DISPLAY: the window path needs an X server (run under xvfb-run, as make test does)";
    }

    DevicePtr open(int mode, int width, int height)
    {
        // The layout and visible rect must be set before init, because init fits the viewport to
        // the new surface from them.
        DevicePtr device(new GlDeviceDriver());
        BBox2C picture({0.0f, 0.0f}, {640.0f, 480.0f});
        device->query_viewport()->set_layout(picture);
        device->query_viewport()->set_visible_rect(picture);
        // A failed init yields an empty pointer, which each test stops on with ASSERT_TRUE.
        if (!device->init(nullptr, nullptr, 123, mode, width, height, 24, nullptr)) return nullptr;
        return device;
    }

    // Handles pending messages like the frame loop; true once the quit message came by.
    static bool pump_until_quit(PlatformWindow& window)
    {
        Message msg;
        // The loop is bounded at 1000 passes with a 1 ms sleep on an empty queue, so a quit that
        // never arrives ends in false instead of a hang.
        for (int pass = 0; pass < 1000; ++pass) {
            if (!window.peek_message(msg)) {
                SDL_Delay(1);
                continue;
            }
            window.translate_message(msg);
            window.dispatch_message(msg);
            // The check runs after dispatch, so the quit message has already been handled like any
            // other message.
            if (msg.code == message::kQuit) return true;
        }
        return false;
    }
};

TEST_F(WindowedDevice, OpensDrawsAndQuitsOnPostedClose)
{
    DevicePtr device = open(DeviceDriverC::kModeWindowed, 400, 240);
    ASSERT_TRUE(device);
    PlatformWindow* window = device->get_window();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->is_headless());
    EXPECT_EQ(window->get_native_surface().kind, NativeSurface::kX11);
    int width = 0;
    int height = 0;
    device->get_surface_size(width, height);
    EXPECT_EQ(width, 400);
    EXPECT_EQ(height, 240);
    // The 640x480 picture is 4:3 and the 400x240 surface is 5:3. Keeping the height of 480 gives a
    // width of 480*5/3 = 800, and the extra 160 is split 80 per side.
    EXPECT_EQ(device->query_viewport()->get_layout(), BBox2C({-80, 0}, {720, 480}));

    device->activate();
    device->clear(15, ColorC(1, 0, 0), 1, 0);
    ASSERT_TRUE(device->begin_draw());
    device->push_state();
    device->pop_state();
    device->end_draw();
    auto pixels = test::read_back(*device);
    // (200,120) is the centre of the 400x240 surface, which the red clear should fill.
    EXPECT_EQ(pixels.rgb(200, 120), (std::array<uint8_t, 3>{255, 0, 0}));
    device->present();

    window->post_message(message::kClose);
    EXPECT_TRUE(pump_until_quit(*window));
}

// Window-system input reaches the queue as messages; each of these ends the demo.
TEST_F(WindowedDevice, InputEventsEndTheDemo)
{
    struct Case {
        const char* name;
        void (*fill)(SDL_Event&, Uint32 window_id);
    };
    const Case cases[] = {
        {"Escape",
         [](SDL_Event& e, Uint32 id) {
             e.type = SDL_KEYDOWN;
             e.key.keysym.sym = SDLK_ESCAPE;
             e.key.windowID = id;
         }},
        {"q",
         [](SDL_Event& e, Uint32 id) {
             e.type = SDL_KEYDOWN;
             e.key.keysym.sym = SDLK_q;
             e.key.windowID = id;
         }},
        {"click",
         [](SDL_Event& e, Uint32 id) {
             e.type = SDL_MOUSEBUTTONDOWN;
             e.button.button = SDL_BUTTON_LEFT;
             e.button.windowID = id;
         }},
        {"close button",
         [](SDL_Event& e, Uint32 id) {
             e.type = SDL_WINDOWEVENT;
             e.window.event = SDL_WINDOWEVENT_CLOSE;
             e.window.windowID = id;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh device, since the previous case's quit has already been consumed.
        DevicePtr device = open(DeviceDriverC::kModeWindowed, 160, 120);
        ASSERT_TRUE(device);
        SDL_Event event{};
        // The event carries this window's system id, so it is routed to this device's queue.
        c.fill(event, device->get_window()->get_system_window_id());
        ASSERT_EQ(SDL_PushEvent(&event), 1);
        EXPECT_TRUE(pump_until_quit(*device->get_window()));
    }
}

TEST_F(WindowedDevice, FullScreenAndBack)
{
    DevicePtr device = open(DeviceDriverC::kModeWindowed, 320, 240);
    ASSERT_TRUE(device);
    ASSERT_TRUE(device->set_fullscreen(320, 240, 0));
    EXPECT_TRUE(device->is_fullscreen());
    EXPECT_EQ(device->get_mode(), DeviceDriverC::kModeFullscreen);
    // This is GE because the full-screen surface may take a larger display mode than the one
    // requested.
    EXPECT_GE(device->query_viewport()->get_width(), 320);
    ASSERT_TRUE(device->set_windowed());
    EXPECT_FALSE(device->is_fullscreen());
    EXPECT_EQ(device->get_mode(), DeviceDriverC::kModeWindowed);
    EXPECT_EQ(device->query_viewport()->get_width(), 320);
    // 320x240 has the same 4:3 ratio as the picture, so the layout returns to the unpadded
    // 640x480.
    EXPECT_EQ(device->query_viewport()->get_layout(), BBox2C({0, 0}, {640, 480}));
    // A full-screen size larger than the desktop cannot be had.
    testing::internal::CaptureStderr();
    // With no message box installed, the failure is written to stderr.
    EXPECT_FALSE(device->set_fullscreen(100000, 100000, 0));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error!: Could not find proper display settigs for fullscreen display.\n");
    // A run gives the device its own voice, which then says it instead.
    std::string said;
    // Once installed, the callback receives the caption and text separately, and nothing reaches
    // stderr.
    device->set_message_box([&](std::string_view caption, std::string_view text) {
        said = std::string(caption) + ": " + std::string(text);
    });
    testing::internal::CaptureStderr();
    EXPECT_FALSE(device->set_fullscreen(100000, 100000, 0));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(said, "Error!: Could not find proper display settigs for fullscreen display.");
}

TEST_F(WindowedDevice, FullScreenInit)
{
    DevicePtr device = open(DeviceDriverC::kModeFullscreen, 400, 240);
    ASSERT_TRUE(device);
    EXPECT_TRUE(device->is_fullscreen());
    device->activate();
    device->clear(15, ColorC(0, 1, 0), 1, 0);
    device->present();
    // Posting the message directly, with no window-system event, is enough to make the queue yield
    // quit.
    device->get_window()->post_message(message::kLeftButtonDown);
    EXPECT_TRUE(pump_until_quit(*device->get_window()));
}

}  // namespace
}  // namespace lumivera
