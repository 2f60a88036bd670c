#include "cli/time_argument.h"

#include "timeline/composition.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace lumivera {
namespace {

TEST(TimeArgument, SecondsFollowTheTempoAndABrokenFieldCountsAsItsDefault)
{
    struct Case {
        int32_t beats_per_minute;
        int32_t beat_divisions;
        const char* text;
        std::optional<int32_t> ticks;  // nullopt: refused
    };
    const Case cases[] = {
        {120, 4, "1.5s", 3072},
        {60, 2, "1s", 512},
        {60, 2, "-0.5s", -256},
        {0, 4, "1s", 2048},      // no beats per minute: 120
        {-90, 4, "1s", 2048},
        {120, 0, "1s", 2048},    // no divisions: 4
        {60, -3, "1s", 1024},
        {0, 0, "0.25s", 512},
        {0, 0, "3072", 3072},    // ticks never depend on the tempo
        {120, 4, "-20", -20},
        {120, 4, "0.0001s", 0},  // 0.2048 ticks: the nearest tick
        {120, 4, "1.5", std::nullopt},
        {120, 4, "s", std::nullopt},
        {120, 4, "", std::nullopt},
        {120, 4, "1.5 s", std::nullopt},
        {120, 4, "nans", std::nullopt},
        {120, 4, "2000000s", std::nullopt},  // beyond the signed 32-bit tick range
        {120, 4, "4294967296", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.beats_per_minute) + " bpm, " +
                     std::to_string(c.beat_divisions) + " divisions");
        CompositionC composition;
        composition.set_tempo(c.beats_per_minute, c.beat_divisions, 2);
        int32_t ticks = 0;
        EXPECT_EQ(parse_time_argument(c.text, composition, ticks), c.ticks.has_value());
        if (c.ticks) {
            EXPECT_EQ(ticks, *c.ticks);
        }
        EXPECT_GT(command_ticks_per_second(composition), 0.0);
    }
}

}  // namespace
}  // namespace lumivera
