#include "authoring/time_argument.h"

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
        {0, 4, "1s", 2048},  // no beats per minute: 120
        {-90, 4, "1s", 2048},
        {120, 0, "1s", 2048},  // no divisions: 4
        {60, -3, "1s", 1024},
        {0, 0, "0.25s", 512},
        {0, 0, "3072", 3072},  // ticks never depend on the tempo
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

// Every option that takes a time takes a marker's name too, and refuses a moment past the end of
// the demo with its length; only --to may name the end itself, where rendering stops.
TEST(TimeArgument, MarkersAndTheEndOfTheDemo)
{
    CompositionC composition;
    composition.set_length(24 * 2048);
    composition.add_marker(4096, "drop", 0);
    composition.add_marker(6144, "3072", 0);  // a time wins over a marker that looks like one
    composition.add_marker(60000, "after the end", 0);
    struct Case {
        const char* text;
        bool end_allowed;
        int32_t ticks;        // when taken
        const char* refusal;  // empty: taken
    };
    const Case cases[] = {
        {"drop", false, 4096, ""},
        {"3072", false, 3072, ""},
        {"23.9s", false, 48947, ""},
        {"24s", true, 49152, ""},
        {"-1s", false, -2048, ""},
        {"24s", false, 0, "--x 24s is past the end: the demo is 24 s (49152 ticks) long"},
        {"30s", true, 0, "--x 30s is past the end: the demo is 24 s (49152 ticks) long"},
        {"after the end", false, 0, "--x after the end is past the end: the demo is 24 s (49152 ticks) long"},
        {"16b", false, 16384, ""},  // 1024 ticks a beat at 120 beats a minute
        {"0.5b", false, 512, ""},
        {"-2b", false, -2048, ""},
        {"48b", true, 49152, ""},
        {"100b", false, 0, "--x 100b is past the end: the demo is 24 s (49152 ticks) long"},
        {"Drop", false, 0,
         "--x wants ticks, seconds such as 1.5s, beats such as 16b or a marker's name, not \"Drop\"; did you mean "
         "\"drop\"? (drop, 3072, after the end)"},
        {"after teh end", false, 0,
         "--x wants ticks, seconds such as 1.5s, beats such as 16b or a marker's name, not \"after teh end\"; did you "
         "mean \"after the end\"? (drop, 3072, after the end)"},
        {"16 b", false, 0,
         "--x wants ticks, seconds such as 1.5s, beats such as 16b or a marker's name, not \"16 b\"; did you mean "
         "\"drop\"? (drop, 3072, after the end)"},
        {"4294967296", false, 0, "--x 4294967296 is out of range: times run from -2147483648 to 2147483647 ticks"},
        {"2000000s", false, 0,
         "--x 2000000s is out of range for this document's tempo: at 2048 ticks a second, times run to 1048576 s"},
        {"1e400s", false, 0,
         "--x 1e400s is out of range for this document's tempo: at 2048 ticks a second, times run to 1048576 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int32_t ticks = 0;
        EXPECT_EQ(resolve_time_argument("--x", c.text, composition, c.end_allowed, ticks), c.refusal);
        if (*c.refusal == 0) {
            EXPECT_EQ(ticks, c.ticks);
        }
    }

    // Without markers the refusal lists none; an empty demo has no moment to show.
    CompositionC empty;
    empty.set_length(0);
    int32_t ticks = 0;
    EXPECT_EQ(resolve_time_argument("--at", "soon", empty, false, ticks),
              "--at wants ticks, seconds such as 1.5s, beats such as 16b or a marker's name, not \"soon\"");
    EXPECT_EQ(resolve_time_argument("--at", "0", empty, false, ticks),
              "--at 0 is past the end: the demo is 0 s (0 ticks) long");
}

// A fast tempo makes a second more ticks than a time can hold: the refusal says so rather than
// calling the time malformed. Beats follow the tempo as seconds do.
TEST(TimeArgument, TheTempoDecidesWhatIsInRange)
{
    struct Case {
        int32_t beats_per_minute;
        int32_t beat_divisions;
        const char* text;
        int32_t ticks;        // when taken
        const char* refusal;  // empty: taken
    };
    const Case cases[] = {
        {1000000, 1000, "1s", 0,
         "--at 1s is out of range for this document's tempo: at 4266666666.667 ticks a second, times run to 0.503 s"},
        {1000000, 1000, "0.25s", 1066666667, ""},
        {1000000, 1000, "1b", 256000, ""},
        {60, 2, "3b", 1536, ""},  // 512 ticks a beat
        {0, 0, "2b", 2048, ""},   // a broken tempo counts as 120 and 4
        {60, 2, "-1", -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.beats_per_minute) + " bpm");
        CompositionC composition;
        composition.set_tempo(c.beats_per_minute, c.beat_divisions, 2);
        composition.set_length(INT32_MAX);
        int32_t ticks = 0;
        EXPECT_EQ(resolve_time_argument("--at", c.text, composition, false, ticks), c.refusal);
        if (*c.refusal == 0) {
            EXPECT_EQ(ticks, c.ticks);
        }
    }
}

}  // namespace
}  // namespace lumivera
