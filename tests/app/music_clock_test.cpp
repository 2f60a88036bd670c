#include "app/music_clock.h"

#include "support/temp_files.h"
#include "support/test_data.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace lumivera {
namespace {

TEST(MusicClock, TicksFromSeconds)
{
    struct Case {
        int bpm, divisions;
        double seconds;
        int32_t ticks;
    };
    const Case cases[] = {
        {120, 4, 1.5, 3072},  // 2048 ticks per second
        {120, 4, 0.0, 0},
        {120, 4, 1.0 / 2048.0 * 0.999, 0},  // truncated, not rounded
        {125, 4, 1.0, 2133},                // 2133.33...
        {60, 1, 3.0, 768},
        {120, 4, -0.5, -1024},
        {120, 4, 1e12, std::numeric_limits<int32_t>::max()},  // saturates instead of overflowing
    };
    for (const Case& c : cases) {
        double rate = MusicClock::clock_rate(c.bpm, c.divisions);
        EXPECT_EQ(MusicClock::seconds_to_ticks(rate, c.seconds), c.ticks)
            << c.bpm << "/" << c.divisions << " at " << c.seconds;
    }
    EXPECT_EQ(MusicClock::clock_rate(120, 4), 2048.0);
}

// Without playable music the counter runs the clock from 0; no error shows.
TEST(MusicClock, FallsBackToCounterClock)
{
    const test::TempDir temp;
    const std::filesystem::path broken = temp.file("broken.mp3");
    {
        std::ofstream out(broken, std::ios::binary);
        for (int i = 0; i < 4096; ++i) out << "this is not an mp3 file ";
    }
    const std::filesystem::path empty = temp.file("empty.mp3");
    std::ofstream(empty, std::ios::binary).close();

    const std::filesystem::path cases[] = {"", "/nonexistent/t-101_obr09_democompo.mp3", broken, empty, temp.path()};
    for (const auto& path : cases) {
        SCOPED_TRACE(path.string());
        MusicClock clock(path);
        clock.prepare_music();
        EXPECT_FALSE(clock.has_music());
        EXPECT_EQ(clock.get_player(), nullptr);
        clock.start_clock(120, 4);
        EXPECT_EQ(clock.get_clock_rate(), 2048.0);
        int32_t first = clock.get_demo_time();
        EXPECT_GE(first, 0);
        int32_t later = clock.get_demo_time();
        EXPECT_GE(later, first);
        clock.release_music();
    }
}

TEST(MusicClock, NoAudioDeviceFallsBackToCounterClock)
{
    setenv("SDL_AUDIODRIVER", "no-such-audio-driver", 1);
    MusicClock clock(test::kToneMp3);
    clock.prepare_music();
    EXPECT_FALSE(clock.has_music());
    clock.start_clock(120, 4);
    EXPECT_GE(clock.get_demo_time(), 0);
    unsetenv("SDL_AUDIODRIVER");
}

// With SDL's disk audio device the demo time is the played position in ticks: it starts at 0,
// only grows, and stops at the end of the music.
TEST(MusicClock, DemoTimeFollowsPlayedPosition)
{
    const test::TempDir temp;
    const std::string sink = temp.file("audio.raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", sink.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);  // write as fast as possible: no waiting on a clock

    MusicClock clock(test::kToneMp3);
    clock.prepare_music();
    ASSERT_TRUE(clock.has_music());
    MusicPlayer* player = clock.get_player();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->get_sample_rate(), 44100);

    double position = -1.0;
    ASSERT_TRUE(player->get_current_position(position));
    EXPECT_EQ(position, 0.0);  // nothing played before the clock starts
    clock.start_clock(120, 4);

    int32_t previous = 0;
    double last_position = 0.0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        double before = 0.0;
        ASSERT_TRUE(player->get_current_position(before));
        int32_t ticks = clock.get_demo_time();
        double after = 0.0;
        ASSERT_TRUE(player->get_current_position(after));
        EXPECT_GE(ticks, previous);
        EXPECT_GE(ticks, MusicClock::seconds_to_ticks(2048.0, before));
        EXPECT_LE(ticks, MusicClock::seconds_to_ticks(2048.0, after));
        previous = ticks;
        if (after == last_position && after > 1.9) break;  // the music has ended
        last_position = after;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The tone lasts two seconds; the position stops there and the demo time with it.
    EXPECT_NEAR(last_position, 2.0, 0.05);
    EXPECT_NEAR(clock.get_demo_time(), 4096, 100);

    clock.release_music();
    EXPECT_FALSE(clock.has_music());
    std::filesystem::remove(sink);
}

// Faulty soundtracks on SDL's disk audio device: files that do not play leave the counter clock
// with one line on stderr; a file cut short plays what it has, then the counter takes over from
// there with one line; other rates and mono play like any music, silently. In every case the demo
// time keeps growing past the sound's end, never backwards.
TEST(MusicClock, FaultySoundtracksLeaveTheDemoOnTheSteadyClock)
{
    const std::filesystem::path data(LUMIVERA_TEST_DATA);
    const test::TempDir temp;
    const std::filesystem::path folder = temp.path();
    const std::filesystem::path garbage = folder / "garbage.mp3";
    {
        std::ofstream out(garbage, std::ios::binary);
        for (int i = 0; i < 20000; ++i) out.put(static_cast<char>((i * 7919) % 13));
    }
    const std::filesystem::path empty = folder / "zero-length.mp3";
    std::ofstream(empty, std::ios::binary).close();
    // The first 40% of the two-second tone: its header still says two seconds.
    const std::filesystem::path cut = folder / "cut.mp3";
    {
        std::ifstream in(data / "tone.mp3", std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::ofstream(cut, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size() * 2 / 5));
    }
    struct Case {
        std::filesystem::path path;
        bool plays;
        const char* line;  // what the one line on stderr says; null for none
    };
    const Case cases[] = {
        {garbage, false, "; the demo runs on the steady clock"},
        {empty, false, "; the demo runs on the steady clock"},
        {cut, true, "the soundtrack ends before its stated length at 0."},
        {data / "tone-mono.mp3", true, nullptr},
        {data / "tone-22050.mp3", true, nullptr},
    };

    const std::string sink = temp.file("audio.raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", sink.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        testing::internal::CaptureStderr();
        MusicClock clock(c.path);
        clock.prepare_music();
        EXPECT_EQ(clock.has_music(), c.plays);
        clock.start_clock(120, 4);
        // Past the end of every sound here (the cut one holds 0.8 s): only a clock that goes on
        // after the sound gets there; music played to its end would hold at its end.
        const int32_t beyond = c.line ? 2048 : 0;
        int32_t previous = 0;
        int32_t ticks = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (ticks <= beyond && std::chrono::steady_clock::now() < deadline) {
            ticks = clock.get_demo_time();
            EXPECT_GE(ticks, previous);
            previous = ticks;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_GT(ticks, beyond);
        clock.release_music();
        // SDL's disk driver announces itself on stderr; only the clock's own lines count.
        std::string err;
        std::istringstream captured(testing::internal::GetCapturedStderr());
        for (std::string line; std::getline(captured, line);)
            if (line.rfind("CRITICAL: ", 0) != 0) err += line + '\n';
        if (c.line) {
            EXPECT_NE(err.find(c.path.string() + ": "), std::string::npos) << err;
            EXPECT_NE(err.find(c.line), std::string::npos) << err;
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        } else {
            EXPECT_EQ(err, "");
        }
    }
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIODELAY");
    std::filesystem::remove(sink);
}

// Whether a soundtrack was cut short is told by the samples the file holds, not by where the
// position was put: a copy of the tone cut at half its bytes (its header still states two
// seconds, the file holds 0.97 s) started from 0 or from near its stated end, as --start or a
// seek may, is cut short either way; the whole tone ends complete, and the sound stops at its end.
TEST(MusicClock, CutShortIsToldByTheSamplesTheFileHolds)
{
    const test::TempDir temp;
    const std::filesystem::path cut = temp.file("half.mp3");
    {
        std::ifstream in(test::kToneMp3, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::ofstream(cut, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size() / 2));
    }
    using Stop = MusicPlayer::Stop;
    struct Case {
        std::filesystem::path path;
        double from;
        Stop stop;
        double position;  // where the sound stopped, in seconds
    };
    const Case cases[] = {
        {test::kToneMp3, 0.0, Stop::kEnded, 2.0},
        {test::kToneMp3, 1.95, Stop::kEnded, 2.0},
        {cut, 0.0, Stop::kCutShort, 42671.0 / 44100.0},
        // Within a tenth of a second of the stated end, but nothing plays: the position rests
        // where it was put.
        {cut, 1.95, Stop::kCutShort, 1.95},
    };
    const std::string sink = temp.file("audio.raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", sink.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.filename().string() + " from " + std::to_string(c.from));
        MusicPlayer player;
        ASSERT_TRUE(player.render_file(c.path)) << player.get_problem();
        ASSERT_TRUE(player.put_current_position(c.from));
        ASSERT_TRUE(player.run());
        Stop stop = Stop::kPlaying;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while ((stop = player.get_stop()) == Stop::kPlaying && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(int(stop), int(c.stop));
        double position = 0.0;
        ASSERT_TRUE(player.get_current_position(position));
        EXPECT_NEAR(position, c.position, 0.01);
    }
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIODELAY");
    std::filesystem::remove(sink);
    std::filesystem::remove(cut);
}

// The audio device going away while the music plays, on SDL's disk audio device: the device's
// removal event (as the audio system queues it when a device is unplugged), and a device whose
// every write fails, which SDL itself reports gone. The demo goes on on the steady clock from where
// the music was, past the end of the music, never backwards, with one line on stderr.
TEST(MusicClock, RemovedAudioDeviceLeavesTheDemoOnTheSteadyClock)
{
    struct Case {
        const char* name;
        std::string sink;
        bool push_removal;  // announce the removal once the music has played a while
    };
    const test::TempDir temp;
    const Case cases[] = {
        {"removal event", temp.file("audio.raw"), true},
        {"failing device", "/dev/full", false},
    };
    setenv("SDL_AUDIODRIVER", "disk", 1);
    unsetenv("SDL_DISKAUDIODELAY");  // as fast as a real device plays
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setenv("SDL_DISKAUDIOFILE", c.sink.c_str(), 1);
        testing::internal::CaptureStderr();
        MusicClock clock(test::kToneMp3);
        clock.prepare_music();
        ASSERT_TRUE(clock.has_music());
        const uint32_t device = clock.get_player()->get_device_id();
        clock.start_clock(120, 4);
        int32_t previous = 0;
        int32_t before_removal = 0;
        bool removed = !c.push_removal;
        // Past the two-second tone's end: only the steady clock gets there.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (previous <= 4096 + 1024 && std::chrono::steady_clock::now() < deadline) {
            const int32_t ticks = clock.get_demo_time();
            EXPECT_GE(ticks, previous);
            previous = ticks;
            if (!removed && ticks > 512) {
                before_removal = ticks;
                SDL_Event event{};
                event.type = SDL_AUDIODEVICEREMOVED;
                event.adevice.which = device;
                EXPECT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
                removed = true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_GT(previous, 4096 + 1024);
        EXPECT_FALSE(clock.has_music());
        clock.release_music();
        std::string err;
        std::istringstream captured(testing::internal::GetCapturedStderr());
        for (std::string line; std::getline(captured, line);)
            if (line.rfind("CRITICAL: ", 0) != 0) err += line + '\n';
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        const std::string said = "lumivera: " + test::kToneMp3.string() + ": the audio device went away at ";
        ASSERT_EQ(err.rfind(said, 0), 0u) << err;
        // Where the music was when it went: not before the time last shown.
        EXPECT_GE(std::stod(err.substr(said.size())) + 0.05, before_removal / 2048.0) << err;
    }
    unsetenv("SDL_AUDIODRIVER");
    std::filesystem::remove(cases[0].sink);
}

}  // namespace
}  // namespace lumivera
