// Plays the showcase in a real window (under an X server, e.g. xvfb-run) and drives it with real
// key presses, looking at what the window shows.
#include "cli/build.h"
#include "cli/render.h"
#include "platform/png_file.h"
#include "support/temp_files.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace lumivera {
namespace {

using namespace std::chrono_literals;

const std::string kShowcase = std::string(LUMIVERA_TEST_DATA) + "/../../examples/showcase/showcase.json";

std::string run_command(const std::string& command)
{
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
        pclose(pipe);
    }
    return output;
}

// The window's pixels as RGB, top row first; empty when they cannot be read. libX11 is opened
// at run time so that the test programs need no X11 link of their own.
std::vector<uint8_t> grab_window(unsigned long window, int width, int height)
{
    std::vector<uint8_t> rgb;
    void* x11 = dlopen("libX11.so.6", RTLD_NOW);
    if (!x11) return rgb;
    auto open_display = reinterpret_cast<Display* (*)(const char*)>(dlsym(x11, "XOpenDisplay"));
    auto get_image = reinterpret_cast<XImage* (*)(Display*, Drawable, int, int, unsigned, unsigned, unsigned long, int)>(
        dlsym(x11, "XGetImage"));
    auto close_display = reinterpret_cast<int (*)(Display*)>(dlsym(x11, "XCloseDisplay"));
    Display* display = open_display ? open_display(nullptr) : nullptr;
    if (!display || !get_image) return rgb;
    if (XImage* image = get_image(display, window, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap)) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const unsigned long pixel = image->f.get_pixel(image, x, y);
                rgb.push_back(uint8_t((pixel & image->red_mask) >> 16));
                rgb.push_back(uint8_t((pixel & image->green_mask) >> 8));
                rgb.push_back(uint8_t(pixel & image->blue_mask));
            }
        }
        image->f.destroy_image(image);
    }
    close_display(display);
    return rgb;
}

double mean_difference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    if (a.size() != b.size() || a.empty()) return 255.0;
    double sum = 0.0;
    for (size_t i = 0; i < a.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
    return sum / double(a.size());
}

class PlayerKeysTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 400;
    static constexpr int kHeight = 240;

    void SetUp() override
    {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
        if (run_command("command -v xdotool").empty()) GTEST_SKIP() << "needs xdotool";
        std::ostringstream err;
        ASSERT_EQ(run_build({kShowcase, document_}, err), 0) << err.str();
    }

    void TearDown() override
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    // Starts the player at `start` and answers its window, 0 when none appeared.
    unsigned long start_player(const std::string& start)
    {
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            execl(LUMIVERA_EXE, LUMIVERA_EXE, "play", document_.c_str(), "--window", "400x240", "--no-audio", "--start",
                  start.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        const std::string id = run_command("timeout 20 xdotool search --sync --onlyvisible --pid " + std::to_string(pid_) +
                                           " --name '^Lumivera$' | head -n 1");
        window_ = std::strtoul(id.c_str(), nullptr, 10);
        std::this_thread::sleep_for(300ms);
        return window_;
    }

    // A real key press in the player's window (XTEST, as a keyboard gives it).
    void press(const std::string& key)
    {
        run_command("xdotool windowfocus --sync " + std::to_string(window_) + " key " + key);
        // The loop takes the key at its next pass and draws a frame after it.
        std::this_thread::sleep_for(300ms);
    }

    std::vector<uint8_t> screen() { return grab_window(window_, kWidth, kHeight); }

    // The window's picture once `done` holds for it, polling for a few seconds: a loaded machine
    // (or a sanitizer build) may take longer than a key press's pause to draw the next frame.
    template <typename Done>
    std::vector<uint8_t> screen_when(Done&& done)
    {
        std::vector<uint8_t> picture = screen();
        for (int tries = 0; tries < 50 && !done(picture); ++tries) {
            std::this_thread::sleep_for(100ms);
            picture = screen();
        }
        return picture;
    }
    // The window's picture once it is within `tolerance` of `expected`.
    std::vector<uint8_t> screen_near(const std::vector<uint8_t>& expected, double tolerance = 2.0)
    {
        return screen_when([&](const std::vector<uint8_t>& picture) { return mean_difference(picture, expected) < tolerance; });
    }
    // The window's picture once two grabs a fifth of a second apart agree.
    std::vector<uint8_t> steady_screen()
    {
        return screen_when([&](const std::vector<uint8_t>& picture) {
            std::this_thread::sleep_for(200ms);
            return !picture.empty() && screen() == picture;
        });
    }

    // The frame `render` draws at `time`, RGB.
    std::vector<uint8_t> rendered(const std::string& time)
    {
        RenderOptions options;
        options.document = document_;
        options.out = dir_.file("frames_" + time);
        options.at = {time};
        std::ostringstream err;
        EXPECT_EQ(run_render(options, err), 0) << err.str();
        PngPicture frame;
        std::string error;
        EXPECT_TRUE(read_png_file(options.out + "/frame_000000.png", frame, error)) << error;
        std::vector<uint8_t> rgb;
        for (size_t i = 0; i + 3 < frame.pixels.size(); i += 4) rgb.insert(rgb.end(), &frame.pixels[i], &frame.pixels[i + 3]);
        return rgb;
    }

    test::TempDir dir_;
    std::string document_ = dir_.file("showcase.dmo");
    pid_t pid_ = 0;
    unsigned long window_ = 0;
};

TEST_F(PlayerKeysTest, SpaceHoldsTheFrameAndResumes)
{
    ASSERT_NE(start_player("drop"), 0u);
    press("space");
    const std::vector<uint8_t> paused = steady_screen();
    ASSERT_FALSE(paused.empty());
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(screen(), paused);
    press("space");
    EXPECT_NE(screen_when([&](const std::vector<uint8_t>& picture) { return picture != paused; }), paused);
}

TEST_F(PlayerKeysTest, PageDownLandsOnTheNextMarkerAndPeriodStepsOn)
{
    // Markers: intro at 0, drop at 8192 ticks, arpeggio at 24576.
    ASSERT_NE(start_player("2s"), 0u);
    press("space");
    const std::vector<uint8_t> expected = rendered("8192");
    press("Next");
    const std::vector<uint8_t> marker = screen_near(expected);
    EXPECT_LT(mean_difference(marker, expected), 2.0);
    EXPECT_GT(mean_difference(marker, rendered("7000")), 2.0);
    const std::vector<uint8_t> next = rendered("24576");
    press("Next");
    EXPECT_LT(mean_difference(screen_near(next), next), 2.0);
    press("Prior");
    EXPECT_LT(mean_difference(screen_near(expected), expected), 2.0);
    // One step of a thirtieth of a second (2048 / 30 ticks, rounded down).
    const std::vector<uint8_t> stepped = rendered("8260");
    press("period");
    EXPECT_LT(mean_difference(screen_near(stepped), stepped), 2.0);
}

}  // namespace
}  // namespace lumivera
