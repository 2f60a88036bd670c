#include "platform/music_player.h"

#include "support/temp_files.h"
#include "support/test_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace lumivera {
namespace {

constexpr double kToneRate = 44100.0;
constexpr int kToneFrameBytes = 4;  // stereo, 16-bit

// The music in the disk audio device's output file. The device writes silence while paused,
// so the music starts at the first non-zero sample; later reads only look at the file's size.
class SinkReader {
public:
    explicit SinkReader(std::filesystem::path path) : path_(std::move(path)) {}

    // Frames of music written out so far.
    int64_t music_frames()
    {
        std::error_code error;
        const auto size = static_cast<int64_t>(std::filesystem::file_size(path_, error));
        if (error) return 0;
        if (music_start_ < 0) find_music_start(size);
        if (music_start_ < 0) return 0;
        return (size - music_start_) / kToneFrameBytes;
    }

private:
    void find_music_start(int64_t size)
    {
        std::ifstream in(path_, std::ios::binary);
        in.seekg(scanned_);
        std::vector<char> bytes(static_cast<size_t>(size - scanned_));
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        const auto got = static_cast<int64_t>(in.gcount());
        for (int64_t i = 0; i + 1 < got; i += 2)
            if (bytes[static_cast<size_t>(i)] != 0 || bytes[static_cast<size_t>(i + 1)] != 0) {
                music_start_ = scanned_ + i - i % kToneFrameBytes;
                return;
            }
        scanned_ += got - got % kToneFrameBytes;
    }

    std::filesystem::path path_;
    int64_t scanned_ = 0;
    int64_t music_start_ = -1;
};

class DiskAudio : public testing::Test {
protected:
    void SetUp() override
    {
        // A folder of this process's own: tests run in parallel processes.
        sink_ = folder_.file("audio.raw");
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", sink_.c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", "0", 1);
    }
    void TearDown() override
    {
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIODELAY");
    }
    test::TempDir folder_;
    std::string sink_;
};

TEST_F(DiskAudio, PositionCanBeMovedAndStaysWithinTheMusic)
{
    MusicPlayer player;
    ASSERT_TRUE(player.render_file(test::kToneMp3));
    EXPECT_TRUE(player.is_open());
    // Before playback nothing has been played, wherever the position was put.
    ASSERT_TRUE(player.put_current_position(1.5));
    double position = 0.0;
    ASSERT_TRUE(player.get_current_position(position));
    EXPECT_NEAR(position, 1.5, 0.01);
    EXPECT_FALSE(player.put_current_position(-1.0));
    ASSERT_TRUE(player.put_current_position(0.0));
    ASSERT_TRUE(player.get_current_position(position));
    EXPECT_EQ(position, 0.0);
    ASSERT_TRUE(player.run());
    player.release();
    EXPECT_FALSE(player.is_open());
    EXPECT_FALSE(player.get_current_position(position));
    EXPECT_FALSE(player.run());
    player.release();  // twice is fine
}

TEST_F(DiskAudio, UnplayableFilesFail)
{
    const std::filesystem::path garbage = folder_.file("garbage.mp3");
    {
        std::ofstream out(garbage, std::ios::binary);
        for (int i = 0; i < 20000; ++i) out.put(static_cast<char>((i * 7919) % 13));
    }
    MusicPlayer player;
    EXPECT_FALSE(player.render_file("/nonexistent.mp3"));
    EXPECT_FALSE(player.render_file(garbage));
    EXPECT_FALSE(player.is_open());
    double position = 0.0;
    EXPECT_FALSE(player.get_current_position(position));
    // Still usable for a good file afterwards.
    EXPECT_TRUE(player.render_file(test::kToneMp3));
}

// The position follows the sample being heard on devices that take audio faster and slower than
// it plays: it never decreases, never passes the music written out by a whole device buffer (the
// most the steady clock may add before a late audio thread writes what it took) and is usually
// within a few milliseconds of it, on a device no faster than real time never passes the time
// played, and stops at the end of the music, whose start delay and end padding the decoder trims.
TEST_F(DiskAudio, PositionFollowsTheAudioWrittenOut)
{
    struct Case {
        const char* delay_ms;  // the disk device's wait between two buffers
        bool slower_than_real_time;
        bool plays_to_the_end;
    };
    const Case cases[] = {
        {"0", false, true},    // as fast as the disk allows
        {"150", true, false},  // a buffer of 93 ms every 150 ms; a few buffers are enough
    };
    // The device buffer: a position counting the samples taken runs this far ahead of what is
    // written, half of it on average. The steady clock stops at the end of the buffer handed over,
    // so no poll may pass the written audio by more, however late the audio thread runs; the
    // median poll, which a loaded machine's scheduling spikes leave alone, stays within kSlack.
    constexpr double kBuffer = 4096.0 / kToneRate;
    constexpr double kSlack = 0.025;
    // The sink reader finds the music at its first non-zero sample, so the tone's leading zero
    // samples count as not written yet.
    constexpr double kLeadingZeros = 0.005;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("device delay ") + c.delay_ms + " ms");
        setenv("SDL_DISKAUDIODELAY", c.delay_ms, 1);
        std::filesystem::remove(sink_);
        SinkReader sink(sink_);
        MusicPlayer player;
        ASSERT_TRUE(player.render_file(test::kToneMp3));
        ASSERT_TRUE(player.put_current_position(0.0));

        const auto started = std::chrono::steady_clock::now();
        // A position of exactly 0 means the device has taken nothing yet, so no sound can have
        // been heard before the moment it was asked for.
        auto silent_until = started;
        ASSERT_TRUE(player.run());
        double previous = 0.0;
        int polls = 0;
        std::vector<double> ahead_of_written;
        const auto guard = std::chrono::seconds(c.plays_to_the_end ? 20 : 1);
        while (std::chrono::steady_clock::now() - started < guard) {
            const auto asked = std::chrono::steady_clock::now();
            double position = -1.0;
            ASSERT_TRUE(player.get_current_position(position));
            if (position == 0.0) silent_until = asked;
            const auto now = std::chrono::steady_clock::now();
            const double played = std::chrono::duration<double>(now - silent_until).count();
            const double written = static_cast<double>(sink.music_frames()) / kToneRate;
            ASSERT_GE(position, previous) << "poll " << polls;
            ASSERT_LE(position, written + kBuffer + kLeadingZeros) << "poll " << polls;
            if (position > 0.0) ahead_of_written.push_back(position - written);
            if (c.slower_than_real_time) {
                ASSERT_LE(position, played + 1.0 / kToneRate) << "poll " << polls;
            }
            if (c.plays_to_the_end && position == previous && position >= 2.0) break;
            previous = position;
            ++polls;
            if (!c.plays_to_the_end) std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        ASSERT_FALSE(ahead_of_written.empty());
        std::ranges::nth_element(ahead_of_written, ahead_of_written.begin() + ahead_of_written.size() / 2);
        EXPECT_LE(ahead_of_written[ahead_of_written.size() / 2], kSlack);
        if (c.plays_to_the_end) {
            // Two seconds exactly: nothing of the decoder's delay or padding is played.
            EXPECT_EQ(previous, 88200.0 / kToneRate);
        } else {
            EXPECT_GT(previous, 0.0);
        }
        player.release();
    }
}

}  // namespace
}  // namespace lumivera
