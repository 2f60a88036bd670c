// The player's clock started paused, as `play --watch` goes on after a rebuild made while paused.
#include "app/player_clock.h"
#include "timeline/composition.h"

#include <gtest/gtest.h>

namespace lumivera {
namespace {

TEST(PlayerClock, StartedPausedHoldsItsStartUntilResumed)
{
    CompositionC composition;
    composition.set_tempo(120, 4, 2);  // 2048 ticks a second
    composition.set_length(2048 * 60);
    PlayerClock clock("", {.start = 4096, .paused = true});
    clock.start(composition);
    EXPECT_TRUE(clock.is_paused());
    int32_t time = 0;
    ASSERT_TRUE(clock.next_frame_time(time));
    EXPECT_EQ(time, 4096);
    clock.step();
    ASSERT_TRUE(clock.next_frame_time(time));
    EXPECT_EQ(time, 4096 + 68);  // a thirtieth of a second on
    clock.toggle_pause();
    EXPECT_FALSE(clock.is_paused());
    ASSERT_TRUE(clock.next_frame_time(time));
    EXPECT_GE(time, 4096 + 68);
}

}  // namespace
}  // namespace lumivera
