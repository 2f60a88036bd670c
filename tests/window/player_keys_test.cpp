// Plays documents in a real window (under an X server, e.g. xvfb-run) and drives the player with
// real key presses and its options, looking at what the window shows and, on SDL's disk audio
// device, at the sound it writes.
#include "cli/build.h"
#include "cli/render.h"
#include "platform/png_file.h"
#include "support/program.h"
#include "support/temp_files.h"
#include "support/test_data.h"
#include "support/x_window_pixels.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace lumivera {
namespace {

using namespace std::chrono_literals;

using test::grab_window;
using test::run_command;

double mean_difference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    if (a.size() != b.size() || a.empty()) return 255.0;
    double sum = 0.0;
    for (size_t i = 0; i < a.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
    return sum / double(a.size());
}

// The same over the rectangle [left, right) x [top, bottom) of two pictures `width` pixels wide.
double region_difference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int width, int left, int top,
                         int right, int bottom)
{
    if (a.size() != b.size() || a.size() < size_t(bottom) * size_t(width) * 3) return 255.0;
    double sum = 0.0;
    for (int y = top; y < bottom; ++y)
        for (size_t i = (size_t(y) * size_t(width) + size_t(left)) * 3;
             i < (size_t(y) * size_t(width) + size_t(right)) * 3; ++i)
            sum += std::abs(int(a[i]) - int(b[i]));
    return sum / (double(right - left) * double(bottom - top) * 3.0);
}

// Frames of sound (16-bit stereo, not both samples zero) in what the disk audio device wrote; the
// device writes zeros while paused.
int64_t sound_frames(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int64_t frames = 0;
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4)
        if (bytes[i] || bytes[i + 1] || bytes[i + 2] || bytes[i + 3]) ++frames;
    return frames;
}

// Three seconds in two colours: a red picture for the first second (marker "red"), then the blue
// background (marker "blue" at 2048 ticks).
constexpr const char* kTwoColoursDescription = R"({"devices": [{"name": "Gl Device Driver"}],
 "composition": {"name": "Two colours", "width": 400, "height": 240, "length": 6144, "beats_per_minute": 120,
  "beat_divisions": 4, "steps_per_division": 2, "background_colour": [0, 0, 1, 1],
  "markers": [{"key": 0, "name": "red"}, {"key": 2048, "name": "blue"}],
  "layers": [{"name": "Red", "segments": {"offset": 0, "keys": [{"time": 0}, {"time": 2048}]},
   "effects": [{"class_name": "Image", "name": "red", "segments": {"offset": 0, "keys": [{"time": 0}, {"time": 2048}]},
    "groups": [{"name": "Transform", "parameters": [{"name": "Position", "value": [200.0, 120.0]},
                                                    {"name": "Scale", "value": [8.2, 5.0]}]},
               {"name": "Attributes", "parameters": [{"name": "Color", "value": [1, 0, 0, 1]}]}]}]}]}})";
constexpr int64_t kToneFrames = 88200;  // two seconds at 44.1 kHz

class PlayerKeysTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 400;
    static constexpr int kHeight = 240;

    void SetUp() override
    {
        if (!std::getenv("DISPLAY")) FAIL() << "needs an X server (run under xvfb-run, as make test does)";
        if (run_command("command -v xdotool").empty()) FAIL() << "needs xdotool (scripts/install-deps installs it)";
    }

    void TearDown() override { stop_player(); }

    void stop_player()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = 0;
        }
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
        unsetenv("SDL_DISKAUDIODELAY");
    }

    std::string build(const std::string& description, const std::string& name)
    {
        const std::string document = dir_.file(name);
        std::ostringstream err;
        EXPECT_EQ(run_build({description, document}, err), 0) << err.str();
        return document;
    }
    std::string two_colours()
    {
        const std::string description = dir_.file("two_colours.json");
        std::ofstream(description) << kTwoColoursDescription;
        return build(description, "two_colours.dmo");
    }

    // The player's sound goes to SDL's disk audio device, which takes a buffer of 93 ms every
    // `delay_ms` milliseconds.
    void use_disk_audio(int delay_ms)
    {
        sink_ = dir_.file("sound.raw");
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", sink_.c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", std::to_string(delay_ms).c_str(), 1);
    }

    // Plays `document` in a 400 x 240 window with `arguments` and answers its window, 0 when
    // none appeared.
    unsigned long start_player(const std::string& document, const std::vector<std::string>& arguments)
    {
        std::vector<std::string> words{LUMIVERA_EXE, "play", document, "--window", "400x240"};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            execv(LUMIVERA_EXE, argv.data());
            _exit(127);
        }
        const std::string id = run_command("timeout 20 xdotool search --sync --onlyvisible --pid " +
                                           std::to_string(pid_) + " --name '^Lumivera$' | head -n 1");
        window_ = std::strtoul(id.c_str(), nullptr, 10);
        return window_;
    }
    // The showcase, silent, from `start`, once its first frames are through. Its markers: intro
    // at 0, drop at 8192 ticks, arpeggio at 24576.
    unsigned long start_showcase(const std::string& start)
    {
        document_ = LUMIVERA_SHOWCASE_DOCUMENT;  // as the build made it
        const unsigned long window = start_player(document_, {"--no-audio", "--start", start});
        std::this_thread::sleep_for(300ms);
        return window;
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
        return screen_when(
            [&](const std::vector<uint8_t>& picture) { return mean_difference(picture, expected) < tolerance; });
    }
    // The window's picture once two grabs a fifth of a second apart agree.
    std::vector<uint8_t> steady_screen()
    {
        return screen_when([&](const std::vector<uint8_t>& picture) {
            std::this_thread::sleep_for(200ms);
            return !picture.empty() && screen() == picture;
        });
    }

    // The frame `render` draws of the document last played at `time`, RGB.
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
        for (size_t i = 0; i + 3 < frame.pixels.size(); i += 4)
            rgb.insert(rgb.end(), &frame.pixels[i], &frame.pixels[i + 3]);
        return rgb;
    }

    test::TempDir dir_;
    std::string document_;
    std::string sink_;
    pid_t pid_ = 0;
    unsigned long window_ = 0;
};

TEST_F(PlayerKeysTest, SpaceHoldsTheFrameAndResumes)
{
    ASSERT_NE(start_showcase("drop"), 0u);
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
    ASSERT_NE(start_showcase("2s"), 0u);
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

// Paused somewhere, each key moves the demo to the time given, one after the other.
TEST_F(PlayerKeysTest, ArrowsAndHomeMoveThePausedDemo)
{
    ASSERT_NE(start_showcase("drop"), 0u);
    press("space");
    struct Step {
        const char* key;
        const char* ticks;
    };
    const Step steps[] = {
        {"Home", "0"},      {"Left", "0"},      // nothing before the start
        {"Right", "10240"},                     // 5 s on
        {"Right", "20480"}, {"Left", "10240"},  // 5 s back
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.key) + " to " + step.ticks);
        const std::vector<uint8_t> expected = rendered(step.ticks);
        press(step.key);
        EXPECT_LT(mean_difference(screen_near(expected), expected), 2.0);
    }
}

// `o` puts the overlay over the top left corner of the paused picture, leaving the rest alone;
// `o` again gives back the very picture without it.
TEST_F(PlayerKeysTest, OShowsAndHidesTheOverlay)
{
    ASSERT_NE(start_showcase("drop"), 0u);
    press("space");
    const std::vector<uint8_t> paused = steady_screen();
    ASSERT_FALSE(paused.empty());
    press("o");
    // The box's first line (the time and the rate) and what lies beyond the box.
    const auto corner = [&](const std::vector<uint8_t>& picture) {
        return region_difference(picture, paused, kWidth, 10, 10, 100, 22);
    };
    const std::vector<uint8_t> shown =
        screen_when([&](const std::vector<uint8_t>& picture) { return corner(picture) > 10.0; });
    EXPECT_GT(corner(shown), 10.0);
    EXPECT_EQ(region_difference(shown, paused, kWidth, 0, kHeight / 2, kWidth, kHeight), 0.0);
    EXPECT_EQ(region_difference(shown, paused, kWidth, kWidth / 2, 0, kWidth, kHeight), 0.0);
    press("o");
    EXPECT_EQ(screen_near(paused, 0.001), paused);
}

// How the options place the demo in time, seen in the two-colour document: red for its
// first second, blue after.
TEST_F(PlayerKeysTest, StartLoopAndAudioOffsetPlaceTheDemo)
{
    document_ = two_colours();
    const std::vector<uint8_t> red = rendered("0");
    const std::vector<uint8_t> blue = rendered("2048");
    const auto near = [](const std::vector<uint8_t>& picture, const std::vector<uint8_t>& expected) {
        return mean_difference(picture, expected) < 2.0;
    };
    {
        SCOPED_TRACE("--start at a marker: the first picture is the marker's");
        ASSERT_NE(start_player(document_, {"--no-audio", "--start", "blue", "--loop"}), 0u);
        const std::vector<uint8_t> first = screen_when([](const std::vector<uint8_t>& picture) {
            return !picture.empty() && std::count(picture.begin(), picture.end(), 0) != std::ptrdiff_t(picture.size());
        });
        EXPECT_TRUE(near(first, blue));
        stop_player();
    }
    {
        SCOPED_TRACE("--loop: red again after the end");
        ASSERT_NE(start_player(document_, {"--no-audio", "--loop"}), 0u);
        EXPECT_TRUE(near(screen_near(red), red));
        EXPECT_TRUE(near(screen_near(blue), blue));
        EXPECT_TRUE(near(screen_near(red), red));
        stop_player();
    }
    // The two-second tone plays out nine times faster than real time on the disk device and holds
    // the demo at its end, less the offset: sound late by 1.5 s shows the picture of half a second in.
    struct Offset {
        const char* milliseconds;
        const std::vector<uint8_t>& held;
    };
    const Offset offsets[] = {{"0", blue}, {"1500", red}};
    for (const Offset& offset : offsets) {
        SCOPED_TRACE(std::string("--audio-offset ") + offset.milliseconds);
        use_disk_audio(10);
        ASSERT_NE(start_player(document_, {"--music", test::kToneMp3, "--audio-offset", offset.milliseconds}), 0u);
        EXPECT_TRUE(near(screen_near(offset.held), offset.held));
        // Held there, not passing through on the way to the other colour.
        std::this_thread::sleep_for(1s);
        EXPECT_TRUE(near(screen(), offset.held));
        stop_player();
    }
}

// Paused while the music plays, on a disk device slower than real time: nothing more is
// written while paused, and resuming writes the rest of the music from where it paused; the
// music is written once, apart from what the device held when it paused (one buffer at most).
TEST_F(PlayerKeysTest, ResumedMusicGoesOnFromWhereItPaused)
{
    document_ = two_colours();
    use_disk_audio(250);
    ASSERT_NE(start_player(document_, {"--music", test::kToneMp3}), 0u);
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (sound_frames(sink_) < kToneFrames / 5 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    // The sound written out, once it holds still for longer than the device takes between two
    // buffers: a loaded machine may take the key late, or finish writing a buffer it took before.
    auto settled_sound = [&] {
        int64_t written = sound_frames(sink_);
        for (int64_t before = -1; written != before && std::chrono::steady_clock::now() < deadline;) {
            before = written;
            std::this_thread::sleep_for(600ms);
            written = sound_frames(sink_);
        }
        return written;
    };
    press("space");
    const std::vector<uint8_t> paused = steady_screen();
    const int64_t at_pause = settled_sound();
    EXPECT_LT(at_pause, kToneFrames - 8192);
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(sound_frames(sink_), at_pause);
    press("space");
    // The music ends two seconds in, where the document is blue.
    const std::vector<uint8_t> blue = rendered("4096");
    EXPECT_LT(mean_difference(screen_near(blue), blue), 2.0);
    EXPECT_NE(paused, blue);
    // Written out to the end of the music.
    int64_t written = settled_sound();
    while (written < kToneFrames - 64 && std::chrono::steady_clock::now() < deadline) written = settled_sound();
    EXPECT_GE(written, kToneFrames - 64);
    EXPECT_LE(written, kToneFrames + 4096 + 64);
}

}  // namespace
}  // namespace lumivera
