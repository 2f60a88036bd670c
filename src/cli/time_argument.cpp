#include "cli/time_argument.h"

#include "app/music_clock.h"
#include "timeline/composition.h"

#include <charconv>
#include <cmath>
#include <string>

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

std::string resolve_time_argument(std::string_view option, std::string_view text, const CompositionC& composition,
                                  bool end_allowed, int32_t& ticks)
{
    bool found = parse_time_argument(text, composition, ticks);
    for (int i = 0; !found && i < composition.get_marker_count(); ++i) {
        const CompositionMarker* marker = composition.get_marker(i);
        if (marker && marker->name == text) {
            ticks = marker->key;
            found = true;
        }
    }
    if (!found) {
        std::string line = std::string(option) + " wants ticks, seconds such as 1.5s or a marker's name, not \"" +
                           std::string(text) + "\"";
        for (int i = 0, named = 0; i < composition.get_marker_count(); ++i) {
            if (const CompositionMarker* marker = composition.get_marker(i))
                line += (named++ == 0 ? "; markers: " : ", ") + marker->name;
        }
        return line;
    }
    const int32_t length = composition.get_length();
    if (ticks > length || (ticks == length && !end_allowed)) {
        char seconds[32];
        const auto written = std::to_chars(seconds, seconds + sizeof seconds,
                                           std::round(length / command_ticks_per_second(composition) * 1000.0) / 1000.0);
        return std::string(option) + " " + std::string(text) + " is past the end: the demo is " +
               std::string(seconds, written.ptr) + " s (" + std::to_string(length) + " ticks) long";
    }
    return {};
}

}  // namespace lumivera
