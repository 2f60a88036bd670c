// play DESC.json --watch in a real window (under an X server, e.g. xvfb-run): an edit of the
// description shows at once, at the same time of the demo; a broken edit leaves the last good
// document playing and says why, on stderr and in the window's corner.
#include "support/program.h"
#include "support/temp_files.h"
#include "support/x_window_pixels.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace lumivera {
namespace {

using namespace std::chrono_literals;

constexpr int kWatchWidth = 400;
constexpr int kWatchHeight = 240;

// Twenty seconds on a blue background; from 10 s a rectangle of `colour` covers the picture.
std::string watched_description(const std::string& colour)
{
    return R"({"devices": [{"name": "Gl Device Driver"}],
 "composition": {"width": 400, "height": 240, "length": 40960, "beats_per_minute": 120, "beat_divisions": 4,
  "background_colour": [0, 0, 1, 1],
  "layers": [{"segments": {"offset": 0, "keys": [{"time": 20480}, {"time": 40960}]},
   "effects": [{"class_name": "Image", "segments": {"offset": 0, "keys": [{"time": 0}, {"time": 40960}]},
    "groups": [{"name": "Transform", "parameters": [{"name": "Position", "value": [200.0, 120.0]},
                                                    {"name": "Scale", "value": [8.2, 5.0]}]},
               {"name": "Attributes", "parameters": [{"name": "Color", "value": )" +
           colour + R"(}]}]}]}]}})";
}

class PlayWatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY")) FAIL() << "needs an X server (run under xvfb-run, as make test does)";
        if (test::run_command("command -v xdotool").empty())
            FAIL() << "needs xdotool (scripts/install-deps installs it)";
    }

    void TearDown() override
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    void write_description(const std::string& text) { std::ofstream(description_) << text; }

    // The player's window: a good rebuild opens a new one.
    unsigned long window()
    {
        const std::string id = test::run_command("timeout 20 xdotool search --sync --onlyvisible --pid " +
                                                 std::to_string(pid_) + " --name '^Lumivera$' | head -n 1");
        return std::strtoul(id.c_str(), nullptr, 10);
    }

    // The window's picture once `done` holds for it, looking for up to 20 seconds: a rebuild
    // takes a moment, more on a loaded machine.
    template <typename Done>
    std::vector<uint8_t> screen_when(Done&& done)
    {
        std::vector<uint8_t> picture;
        for (int tries = 0; tries < 100; ++tries) {
            picture = test::grab_window(window(), kWatchWidth, kWatchHeight);
            if (done(picture)) break;
            std::this_thread::sleep_for(200ms);
        }
        return picture;
    }

    test::TempDir dir_;
    std::string description_ = dir_.file("watched.json");
    pid_t pid_ = 0;
};

using WatchRgb = std::array<int, 3>;

WatchRgb watched_pixel(const std::vector<uint8_t>& picture, int x, int y)
{
    const size_t at = (size_t(y) * kWatchWidth + size_t(x)) * 3;
    if (picture.size() < at + 3) return {-1, -1, -1};
    return {picture[at], picture[at + 1], picture[at + 2]};
}

bool near_colour(const WatchRgb& actual, const WatchRgb& expected)
{
    for (size_t c = 0; c < 3; ++c)
        if (std::abs(actual[c] - expected[c]) > 3) return false;
    return true;
}

TEST_F(PlayWatchTest, EditsShowAtTheSameTimeAndABrokenOneKeepsTheLastGoodDocument)
{
    const WatchRgb red{255, 0, 0}, green{0, 255, 0}, yellow{255, 255, 0};
    const auto middle = [](const std::vector<uint8_t>& picture) { return watched_pixel(picture, 200, 180); };
    const auto corner = [](const std::vector<uint8_t>& picture) { return watched_pixel(picture, 20, 16); };
    write_description(watched_description("[1, 0, 0, 1]"));
    // The built documents go to a folder under TMPDIR, which the player removes as it ends.
    setenv("TMPDIR", dir_.file("").c_str(), 1);
    const std::string err = dir_.file("play_err.txt");
    pid_ = test::start_program({"play", description_, "--watch", "--window", "400x240", "--no-audio", "--start", "12s"},
                               err);
    unsetenv("TMPDIR");
    ASSERT_GT(pid_, 0);
    ASSERT_NE(window(), 0u);
    // Paused a little after 12 s, where the rectangle shows.
    test::run_command("xdotool windowfocus --sync " + std::to_string(window()) + " key space");
    EXPECT_TRUE(near_colour(middle(screen_when([&](const auto& p) { return near_colour(middle(p), red); })), red));

    {
        SCOPED_TRACE("an edit: the same time shows the new colour");
        write_description(watched_description("[0, 1, 0, 1]"));
        const auto picture = screen_when([&](const auto& p) { return near_colour(middle(p), green); });
        EXPECT_TRUE(near_colour(middle(picture), green));
        EXPECT_TRUE(near_colour(corner(picture), green));
        // Still paused: the picture holds.
        std::this_thread::sleep_for(500ms);
        EXPECT_EQ(test::grab_window(window(), kWatchWidth, kWatchHeight), picture);
    }
    {
        SCOPED_TRACE("a broken edit: the last good document plays on, the corner says why");
        write_description("{\"composition\": ");
        const auto picture = screen_when([&](const auto& p) { return !near_colour(corner(p), green); });
        EXPECT_FALSE(near_colour(corner(picture), green));
        EXPECT_TRUE(near_colour(middle(picture), green));
        const auto bytes = test::read_bytes(err);
        const std::string said(bytes.begin(), bytes.end());
        EXPECT_NE(said.find("lumivera play: " + description_ + ": not JSON"), std::string::npos) << said;
    }
    {
        SCOPED_TRACE("mended: the new colour, and the message goes");
        write_description(watched_description("[1, 1, 0, 1]"));
        const auto picture = screen_when(
            [&](const auto& p) { return near_colour(middle(p), yellow) && near_colour(corner(p), yellow); });
        EXPECT_TRUE(near_colour(middle(picture), yellow));
        EXPECT_TRUE(near_colour(corner(picture), yellow));
    }

    test::run_command("xdotool mousemove --window " + std::to_string(window()) + " 100 100 click 1");
    const test::Finished finished = test::wait_for_program(pid_, err);
    pid_ = 0;
    EXPECT_TRUE(WIFEXITED(finished.status) && WEXITSTATUS(finished.status) == 0) << finished.err;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.file("")))
        EXPECT_EQ(entry.path().filename().string().find("lumivera-watch-"), std::string::npos) << entry.path();
}

// Four seconds on black, looping with beats.mp3 (silent for two seconds, then kicks): a square of
// `colour` whose opacity pulses by half with the lowest band, through the audio spectrum.
std::string pulsing_description(const std::string& colour)
{
    return R"({"devices": [{"name": "Gl Device Driver"}, {"name": "Audio Spectrum"}],
 "soundtrack": ")" +
           std::string(LUMIVERA_TEST_DATA) + R"(/beats.mp3",
 "composition": {"width": 400, "height": 240, "length": 8192, "background_colour": [0, 0, 0, 1],
  "layers": [{"segments": {"offset": 0, "keys": [{"time": 0}, {"time": 8192}]},
   "effects": [{"class_name": "Image", "segments": {"offset": 0, "keys": [{"time": 0}, {"time": 8192}]},
    "groups": [{"name": "Transform", "parameters": [{"name": "Position", "value": [200.0, 120.0]},
                                                    {"name": "Scale", "value": [8.2, 5.0]}]},
               {"name": "Attributes", "parameters": [{"name": "Band Amount", "value": 0.5},
                                                      {"name": "Color", "value": )" +
           colour + R"(}]}]}]}]}})";
}

// Each good rebuild goes on with the soundtrack its own build put beside the document: the
// pictures keep pulsing with the music after the first document and its copy are gone.
TEST_F(PlayWatchTest, TheSpectrumFollowsEachBuildsSoundtrack)
{
    const auto middle = [](const std::vector<uint8_t>& picture) { return watched_pixel(picture, 200, 120); };
    write_description(pulsing_description("[1, 0, 0, 1]"));
    setenv("TMPDIR", dir_.file("").c_str(), 1);
    // Sound goes to a file, in real time.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", dir_.file("sink.raw").c_str(), 1);
    const std::string err = dir_.file("play_err.txt");
    pid_ = test::start_program({"play", description_, "--watch", "--window", "400x240", "--loop"}, err);
    unsetenv("TMPDIR");
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    ASSERT_GT(pid_, 0);
    ASSERT_NE(window(), 0u);
    ASSERT_EQ(middle(screen_when([&](const auto& p) { return middle(p)[0] > 0; }))[0] > 0, true);

    // Two rebuilds: green, then blue.
    for (const auto& [colour, channel] : {std::pair{"[0, 1, 0, 1]", 1}, std::pair{"[0, 0, 1, 1]", 2}}) {
        write_description(pulsing_description(colour));
        const auto picture = screen_when([&](const auto& p) { return middle(p)[size_t(channel)] > 0; });
        ASSERT_GT(middle(picture)[size_t(channel)], 0) << colour;
    }
    // The blue square, for two loops of the music: half bright in the silence, brighter on the
    // kicks. Without bands it would rest at full brightness.
    int quietest = 255;
    int loudest = 0;
    for (int i = 0; i < 80 && !(quietest < 160 && loudest > quietest + 40); ++i) {
        const int level = middle(test::grab_window(window(), kWatchWidth, kWatchHeight))[2];
        if (level > 0) {
            quietest = std::min(quietest, level);
            loudest = std::max(loudest, level);
        }
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_LT(quietest, 160);
    EXPECT_GT(loudest, quietest + 40);

    test::run_command("xdotool mousemove --window " + std::to_string(window()) + " 100 100 click 1");
    const test::Finished finished = test::wait_for_program(pid_, err);
    pid_ = 0;
    EXPECT_TRUE(WIFEXITED(finished.status) && WEXITSTATUS(finished.status) == 0) << finished.err;
    EXPECT_EQ(finished.err.find("Audio spectrum"), std::string::npos) << finished.err;
    EXPECT_EQ(finished.err.find("cannot open"), std::string::npos) << finished.err;
}

}  // namespace
}  // namespace lumivera
