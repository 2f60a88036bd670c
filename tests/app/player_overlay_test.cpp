// The player's overlay drawn over frames of a headless GL device: what it says, where it draws,
// and that GL and the device's record are left as they were, so the next frame is unchanged.
#include "app/player_clock.h"
#include "app/overlay_text.h"
#include "app/player_overlay.h"
#include "platform/overlay_font.h"
#include "support/gl_state.h"
#include "support/headless_gl.h"
#include "timeline/composition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

namespace lumivera {
namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 240;

class PlayerOverlayTest : public test::RendererTest {
protected:
    void SetUp() override
    {
        device_ = open_device(kWidth, kHeight, float(kWidth), float(kHeight));
        ASSERT_TRUE(device_);
        composition_.set_tempo(120, 4, 2);  // 2048 ticks a second
        composition_.set_length(2048 * 60);
        composition_.add_marker(8192, "drop", 0);
        composition_.add_marker(0, "intro", 0);
        clock_.start(composition_);
    }

    // A frame as the application draws it: cleared grey, a green rectangle over the left half.
    test::Pixels frame()
    {
        return test::draw_one_frame(*device_, DeviceDriverC::kClearColor | DeviceDriverC::kClearDepth,
                                    ColorC(0.5f, 0.5f, 0.5f),
                                    [] { test::draw_rect(0.0f, 0.0f, 200.0f, 240.0f, 0.0f, 1.0f, 0.0f); });
    }

    test::DevicePtr device_;
    CompositionC composition_;
    PlayerClock clock_{"", {}};
    std::ostringstream err_;
};

// The time in seconds with two decimals, the last marker at or before it, and "paused".
TEST_P(PlayerOverlayTest, SaysTheTimeTheMarkerAndWhetherPaused)
{
    PlayerOverlay overlay(composition_, clock_, Diagnostics(err_));
    struct Case {
        int32_t time;
        bool paused;
        const char* first;  // the first line up to the rate
        const char* rest;   // the lines after it
    };
    const Case cases[] = {
        {0, false, "0.00 s  ", "intro\n"},   {8191, false, "4.00 s  ", "intro\n"},  // 3.9995 s
        {8192, false, "4.00 s  ", "drop\n"}, {25000, true, "12.21 s  ", "drop\npaused\n"},
        {-1024, false, "-0.50 s  ", ""},  // before the first marker, sound held back
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        if (clock_.is_paused() != c.paused) clock_.toggle_pause();
        // Showing it again writes the text at once.
        if (overlay.is_visible()) overlay.toggle();
        overlay.toggle();
        ASSERT_TRUE(overlay.is_visible()) << err_.str();
        frame();
        overlay.draw_over(*device_, c.time);
        const std::string& text = overlay.get_text();
        const size_t end = text.find('\n');
        ASSERT_NE(end, std::string::npos) << text;
        EXPECT_EQ(text.substr(0, std::string(c.first).size()), c.first) << text;
        EXPECT_EQ(text.substr(end - 9, 9), " fps  " + std::string(test::choice_name(renderer()))) << text;
        EXPECT_EQ(text.substr(end + 1), c.rest) << text;
    }
    EXPECT_EQ(err_.str(), "");
}

// Over a frame drawn with unusual state left behind, the overlay darkens the top left corner and
// nothing else, then leaves every piece of GL state and the device's capability record as they
// were: the frame after it, with the overlay hidden, is the very frame drawn before it.
TEST_P(PlayerOverlayTest, DrawsInTheCornerAndLeavesTheStateAsItFoundIt)
{
    PlayerOverlay overlay(composition_, clock_, Diagnostics(err_));
    const test::Pixels plain = frame();
    overlay.toggle();
    ASSERT_TRUE(overlay.is_visible()) << err_.str();

    frame();
    device_->enable(gl::kScissorTest);
    device_->enable(gl::kDepthTest);
    FixedFunction& gl = FixedFunction::current();
    gl.enable(gl::kFog);
    gl.enable(gl::kCullFace);
    gl.enable_client_state(gl::kColorArray);
    gl.blend_func(gl::kSrcAlpha, gl::kOne);
    gl.color(0.25f, 0.5f, 0.75f, 1.0f);
    gl.matrix_mode(gl::kTexture);
    gl.scale(2.0f, 2.0f, 1.0f);
    gl.matrix_mode(gl::kProjection);
    const test::GlState before = test::capture_gl_state();
    const int depth = device_->get_enable_state_depth();
    overlay.draw_over(*device_, 8192);
    EXPECT_EQ(test::describe_changes(before, test::capture_gl_state()), "");
    EXPECT_EQ(device_->get_enable_state_depth(), depth);
    EXPECT_TRUE(device_->is_cached_enabled(gl::kScissorTest));
    EXPECT_TRUE(device_->is_cached_enabled(gl::kDepthTest));

    const test::Pixels shown = test::read_back(*device_);
    // GL's rows run bottom up: the box starts 6 pixels below the top and holds three lines.
    int changed = 0;
    int brighter = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            if (shown.rgb(x, y) == plain.rgb(x, y)) continue;
            ++changed;
            EXPECT_LT(x, kWidth / 2) << x << ", " << y;
            EXPECT_GE(y, kHeight - 80) << x << ", " << y;
            if (shown.at(x, y)[0] > plain.at(x, y)[0]) ++brighter;  // white text on the box
        }
    }
    EXPECT_GT(changed, 2000);
    EXPECT_GT(brighter, 100);
    // Darker where the box shows without text.
    EXPECT_LT(shown.at(7, kHeight - 7)[1], plain.at(7, kHeight - 7)[1]);
    EXPECT_EQ(shown.rgb(5, kHeight - 5), plain.rgb(5, kHeight - 5));

    gl.disable(gl::kFog);
    gl.disable(gl::kCullFace);
    gl.disable_client_state(gl::kColorArray);
    gl.matrix_mode(gl::kTexture);
    gl.load_identity();
    gl.matrix_mode(gl::kModelview);
    device_->disable(gl::kScissorTest);
    device_->disable(gl::kDepthTest);
    gl.blend_func(gl::kOne, gl::kZero);
    overlay.toggle();
    const test::Pixels next = frame();
    overlay.draw_over(*device_, 8192);
    EXPECT_EQ(test::read_back(*device_).rgba, plain.rgba);
    EXPECT_EQ(next.rgba, plain.rgba);
    overlay.release_gl();
}

// Without its font the overlay says so in one line, once, stays hidden and draws nothing.
TEST_P(PlayerOverlayTest, WithoutItsFontSaysSoOnceAndStaysHidden)
{
    PlayerOverlay overlay(composition_, clock_, Diagnostics(err_), "/nonexistent/font.ttf");
    const test::Pixels plain = frame();
    overlay.toggle();
    overlay.toggle();
    EXPECT_FALSE(overlay.is_visible());
    overlay.draw_over(*device_, 0);
    EXPECT_EQ(test::read_back(*device_).rgba, plain.rgba);
    const std::string said = err_.str();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("/nonexistent/font.ttf"), std::string::npos) << said;
}

// A message shows while the overlay is hidden, below the status lines while it is shown, wrapped
// at spaces across the window's width, cut with "..." after three lines; an empty one takes it
// away.
TEST_P(PlayerOverlayTest, AMessageShowsWrappedAcrossTheWindowUntilCleared)
{
    PlayerOverlay overlay(composition_, clock_, Diagnostics(err_));
    std::string problem;
    const auto font = OverlayFont::open(PlayerOverlay::kDefaultFont, PlayerOverlay::kFontPixels, problem);
    ASSERT_TRUE(font) << problem;
    // The window less the box's margins (6) and padding (4) on both sides.
    const size_t columns = size_t((kWidth - 20) / font->get_advance());
    ASSERT_GT(columns, size_t(PlayerOverlay::kColumns));
    const test::Pixels plain = frame();
    // Words of one to four letters: two lines' worth.
    std::string message;
    for (int i = 0; message.size() < columns * 2 - 10; ++i)
        message += std::string(size_t(1 + i % 4), char('a' + i % 26)) + " ";
    message.pop_back();
    overlay.set_message(message);
    overlay.draw_over(*device_, 0);
    const std::string text = overlay.get_text();
    EXPECT_NE(test::read_back(*device_).rgba, plain.rgba);
    // Whole words, lines as long as the window allows, and nothing lost.
    std::string joined;
    size_t lines = 0;
    size_t longest = 0;
    for (size_t start = 0; start < text.size(); ++lines) {
        const size_t end = text.find('\n', start);
        ASSERT_NE(end, std::string::npos) << text;
        const std::string line = text.substr(start, end - start);
        EXPECT_LE(line.size(), columns) << line;
        EXPECT_NE(line.front(), ' ');
        EXPECT_NE(line.back(), ' ');
        longest = std::max(longest, line.size());
        joined += (joined.empty() ? "" : " ") + line;
        start = end + 1;
    }
    EXPECT_EQ(joined, message);
    EXPECT_EQ(lines, 2u) << text;
    EXPECT_GE(longest, columns - 4) << text;
    EXPECT_GT(longest, size_t(PlayerOverlay::kColumns)) << text;

    overlay.toggle();
    frame();
    overlay.draw_over(*device_, 0);
    EXPECT_EQ(overlay.get_text().substr(overlay.get_text().find("intro\n")), "intro\n" + text);

    overlay.toggle();
    const std::string long_word(columns * 3 + 1, 'a');
    overlay.set_message(long_word);
    frame();
    overlay.draw_over(*device_, 0);
    EXPECT_EQ(overlay.get_text(), std::string(columns, 'a') + "\n" + std::string(columns, 'a') + "\n" +
                                      std::string(columns - 3, 'a') + "...\n");

    overlay.set_message("");
    const test::Pixels next = frame();
    overlay.draw_over(*device_, 0);
    EXPECT_EQ(test::read_back(*device_).rgba, next.rgba);
    EXPECT_EQ(err_.str(), "");
    overlay.release_gl();
}

TEST(WrapMessage, BreaksAtSpacesAndCutsWhatDoesNotFit)
{
    struct Case {
        const char* message;
        size_t columns;
        size_t lines;
        const char* text;
    };
    const Case cases[] = {
        {"", 10, 3, ""},
        {"short", 10, 3, "short\n"},
        {"exactly ten", 11, 3, "exactly ten\n"},
        {"one two three four", 9, 3, "one two\nthree\nfour\n"},
        {"one two three", 7, 3, "one two\nthree\n"},              // the space just past a full line goes
        {"aaaaaaaaaaaaaaa bb", 10, 3, "aaaaaaaaaa\naaaaa bb\n"},  // a word longer than a line is cut
        {"one two three four five six", 9, 2, "one two\nthree...\n"},
        {"abcdefghijklmnopqrstuvwxyz", 10, 2, "abcdefghij\nklmnopq...\n"},
        {"  spaced   out  ", 10, 3, "spaced\nout\n"},
        {"caf\xc3\xa9\xc3\xa9\xc3\xa9", 5, 3, "caf\xc3\xa9\n\xc3\xa9\xc3\xa9\n"},  // never half a character
        {"a b c d e f", 1, 2, "a b\nc...\n"},  // a line holds at least four characters
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::string text = "kept\n";
        wrap_message(c.message, c.columns, c.lines, text);
        EXPECT_EQ(text, std::string("kept\n") + c.text);
    }
}

// `o` belongs to the overlay; every other key reaches the clock.
TEST_P(PlayerOverlayTest, OToggleItAndOtherKeysGoToTheClock)
{
    PlayerOverlay overlay(composition_, clock_, Diagnostics(err_));
    PlatformWindow& window = *device_->get_window();
    overlay.key_pressed(window, key::kO);
    EXPECT_TRUE(overlay.is_visible());
    EXPECT_FALSE(clock_.is_paused());
    overlay.key_pressed(window, key::kSpace);
    EXPECT_TRUE(clock_.is_paused());
    overlay.key_pressed(window, key::kO);
    EXPECT_FALSE(overlay.is_visible());
    EXPECT_TRUE(clock_.is_paused());
}

INSTANTIATE_TEST_SUITE_P(Renderers, PlayerOverlayTest, test::kRenderers, test::renderer_name_of);

}  // namespace
}  // namespace lumivera
