/*
 * Checks the platform layer without a screen. It covers how two 16-bit values are packed into a
 * message parameter, that a message box is printed as one line on stderr, and that SystemSettings
 * records what it is asked to do. It also checks that the millisecond counter agrees with the
 * performance counter. For PlatformWindow it checks that a headless window keeps its posted
 * messages in order, and that creation and destruction each pass through the window procedure.
 */
#include "platform/clock.h"
#include "platform/message.h"
#include "platform/message_box.h"
#include "platform/platform_window.h"
#include "platform/system_settings.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace lumivera {
namespace {

TEST(Platform, MessageParametersPackTwoSixteenBitValues)
{
    // The second value goes in the upper 16 bits and the first in the lower: 240 << 16 is
    // 15728640, and OR-ing in 400 gives 15729040.
    EXPECT_EQ(make_lparam(400, 240), (240 << 16) | 400);
    EXPECT_EQ(lparam_low(make_lparam(400, 240)), 400);
    // lparam_high shifts the upper half back down, so the 240 put in comes out again.
    EXPECT_EQ(lparam_high(make_lparam(400, 240)), 240);
    EXPECT_EQ(lparam_low(make_lparam(-1, 3)), 0xFFFF);  // values are cut to 16 bits
}

TEST(Platform, MessageBoxIsOneLineOnStderr)
{
    // Capture has to start before the call so that its output is collected; GetCapturedStderr then
    // ends the capture and returns the text.
    testing::internal::CaptureStderr();
    show_message_box("Error", "Could not initialise graphics device (init windowed).");
    // The line is the title, a colon and a space, the text, and one newline.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: Could not initialise graphics device (init windowed).\n");
}

TEST(Platform, SystemSettingsRecordRequests)
{
    struct Case {
        int degrees, index;
    };
    // The mapping is not one step per quarter turn (270 gives 4, not 3), so each value is pinned
    // separately, and the degrees are streamed so a failure shows which case broke.
    for (Case c : {Case{0, 0}, Case{90, 1}, Case{180, 2}, Case{270, 4}})
        EXPECT_EQ(SystemSettings::orientation_index(c.degrees), c.index) << c.degrees;

    SystemSettings settings;
    EXPECT_TRUE(settings.set_display_orientation(270));
    EXPECT_EQ(settings.get_display_orientation(), 270);
    EXPECT_TRUE(settings.query_display_orientation());
    EXPECT_TRUE(settings.set_display_orientation(0));
    EXPECT_EQ(settings.get_display_orientation(), 0);
    settings.begin_timer_period(1);
    EXPECT_EQ(settings.get_timer_period(), 1);
    // Ending the same period that was begun brings the recorded period back to 0.
    settings.end_timer_period(1);
    EXPECT_EQ(settings.get_timer_period(), 0);
    settings.reset_idle_timers();
    // Every call is counted, and repeated calls are not merged, so two resets read back as 2.
    settings.reset_idle_timers();
    EXPECT_EQ(settings.get_idle_timer_resets(), 2);
}

TEST(Platform, MillisecondCounterFollowsPerformanceCounter)
{
    ASSERT_GT(performance_frequency(), 0);
    int64_t counter = performance_counter();
    int64_t ms = millisecond_counter();
    // Converts the earlier counter reading to milliseconds, truncating toward zero; for example a
    // frequency of 1e9 and a counter of 5e9 give 5000. millisecond_counter was read afterwards, so
    // it must be at least this value.
    int64_t counter_ms = static_cast<int64_t>(static_cast<double>(counter) / performance_frequency() * 1000.0);
    EXPECT_GE(ms, counter_ms);
    // The counter may not go backwards between two readings.
    EXPECT_GE(performance_counter(), counter);
}

// A headless window has no screen: only posted messages arrive, in order.
TEST(PlatformWindow, HeadlessQueueKeepsOrderAndPeekCanLeaveMessages)
{
    PlatformWindow::Options options;
    options.width = 10;
    options.height = 20;
    options.headless = true;
    // A null procedure is accepted; the window then has no procedure to call.
    auto window = PlatformWindow::create(options, nullptr);
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->is_headless());
    EXPECT_EQ(window->get_native_surface().kind, NativeSurface::kSurfaceless);
    int width = 0;
    int height = 0;
    window->get_client_size(width, height);
    EXPECT_EQ(width, 10);
    EXPECT_EQ(height, 20);
    // A headless window cannot switch to full screen, so the request reports failure.
    EXPECT_FALSE(window->set_fullscreen(true));

    Message msg;
    // Peeking an empty queue returns false.
    EXPECT_FALSE(window->peek_message(msg));
    window->post_message(message::kPaint);
    window->post_message(message::kQuit, 7, 9);
    // With remove false, the message stays at the front, so the next peek returns kPaint again.
    ASSERT_TRUE(window->peek_message(msg, /*remove=*/false));
    EXPECT_EQ(msg.code, message::kPaint);
    ASSERT_TRUE(window->peek_message(msg));
    EXPECT_EQ(msg.code, message::kPaint);
    ASSERT_TRUE(window->peek_message(msg));
    EXPECT_EQ(msg.code, message::kQuit);
    // wparam is unsigned, hence 7u; lparam is signed.
    EXPECT_EQ(msg.wparam, 7u);
    EXPECT_EQ(msg.lparam, 9);
    // The queue stamps each posted message with the window that posted it.
    EXPECT_EQ(msg.window, window.get());
    // Both messages have been removed, so the queue is empty again.
    EXPECT_FALSE(window->peek_message(msg));
}

// Records the code of every message it receives. It answers kCreate with create_answer and every
// other message with 0, so a test can make creation fail by setting a negative answer.
class RecordingProcedure : public WindowProcedureC {
public:
    int64_t window_procedure(PlatformWindow& window, const Message& msg) override
    {
        (void)window;
        codes.push_back(msg.code);
        return msg.code == message::kCreate ? create_answer : 0;
    }
    std::vector<uint32_t> codes;
    int64_t create_answer = 0;
};

TEST(PlatformWindow, CreateAndDestroyGoThroughProcedure)
{
    PlatformWindow::Options options;
    options.width = 4;
    options.height = 4;
    options.headless = true;
    RecordingProcedure procedure;
    {
        // create dispatches kCreate to the procedure before it returns.
        auto window = PlatformWindow::create(options, &procedure);
        ASSERT_TRUE(window);
        EXPECT_EQ(procedure.codes, std::vector<uint32_t>{message::kCreate});
        // dispatch_message hands the message straight to the procedure without going through the
        // queue.
        window->dispatch_message(Message{window.get(), message::kPaint, 0, 0});
    }
    // kDestroy arrives when the window is released at the closing brace above.
    EXPECT_EQ(procedure.codes, (std::vector<uint32_t>{message::kCreate, message::kPaint, message::kDestroy}));

    // A procedure refusing creation: no window, and no destroy message.
    RecordingProcedure refusing;
    refusing.create_answer = -1;
    // An answer of -1 to kCreate makes create return no window.
    EXPECT_FALSE(PlatformWindow::create(options, &refusing));
    EXPECT_EQ(refusing.codes, std::vector<uint32_t>{message::kCreate});

    options.width = 0;
    // A zero width is refused even when there is no procedure.
    EXPECT_FALSE(PlatformWindow::create(options, nullptr));
}

}  // namespace
}  // namespace lumivera
