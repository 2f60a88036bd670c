#include "platform/music_player.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace lumivera {
namespace {

const std::filesystem::path kTone = std::filesystem::path(LUMIVERA_TEST_DATA) / "tone.mp3";

class DiskAudio : public testing::Test {
protected:
    void SetUp() override
    {
        sink_ = testing::TempDir() + "music_player_audio.raw";
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", sink_.c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", "0", 1);
    }
    void TearDown() override
    {
        unsetenv("SDL_AUDIODRIVER");
        std::filesystem::remove(sink_);
    }
    std::string sink_;
};

TEST_F(DiskAudio, PositionCanBeMovedAndStaysWithinTheMusic)
{
    MusicPlayer player;
    ASSERT_TRUE(player.render_file(kTone));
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
    const std::filesystem::path garbage = std::filesystem::path(testing::TempDir()) / "garbage.mp3";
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
    EXPECT_TRUE(player.render_file(kTone));
}

}  // namespace
}  // namespace lumivera
