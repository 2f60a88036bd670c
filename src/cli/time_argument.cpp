#include "cli/time_argument.h"

#include "app/music_clock.h"
#include "timeline/composition.h"

#include <charconv>
#include <cmath>

namespace lumivera {

namespace {
int32_t positive_or(int32_t value, int32_t fallback)
{
    return value > 0 ? value : fallback;
}
}  // namespace

double command_ticks_per_second(const CompositionC& composition)
{
    return MusicClock::clock_rate(positive_or(composition.get_beats_per_minute(), CompositionC::kDefaultBeatsPerMinute),
                                  positive_or(composition.get_beat_divisions(), CompositionC::kDefaultBeatDivisions));
}

bool parse_time_argument(std::string_view text, const CompositionC& composition, int32_t& ticks)
{
    if (text.empty()) return false;
    const char* first = text.data();
    const char* last = first + text.size();
    if (text.back() == 's') {
        double seconds = 0;
        const auto [end, error] = std::from_chars(first, last - 1, seconds);
        if (error != std::errc() || end != last - 1 || !std::isfinite(seconds)) return false;
        const double value = std::round(seconds * command_ticks_per_second(composition));
        if (!(value >= double(INT32_MIN) && value <= double(INT32_MAX))) return false;
        ticks = static_cast<int32_t>(value);
        return true;
    }
    const auto [end, error] = std::from_chars(first, last, ticks);
    return error == std::errc() && end == last;
}

}  // namespace lumivera
