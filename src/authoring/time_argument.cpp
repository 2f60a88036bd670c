/*
 * Turns written times into ticks at a composition's tempo. read_time_argument looks at the last
 * character: `s` or `b` sends the rest through read_in_units at ticks per second or per beat, and
 * anything else is read whole as a 32-bit tick count. resolve_time_argument adds marker names and
 * the check against the demo's length, and builds the failure message. Tempo fields of zero or
 * less count as their defaults.
 */
#include "authoring/time_argument.h"

#include "authoring/name_choices.h"
#include "describe/json_path.h"
#include "timeline/composition.h"
#include "timeline/ticks.h"

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

namespace lumivera {

namespace {
int32_t positive_or(int32_t value, int32_t fallback)
{
    return value > 0 ? value : fallback;
}

// A number followed by one unit letter, `unit_ticks` ticks each, rounded to the nearest tick.
TimeReading read_in_units(std::string_view number, double unit_ticks, int32_t& ticks)
{
    double count = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), count);
    // Emptiness and leftover characters are checked first, so "1.5x" is kNotATime, while a too
    // large number, whose digits are all consumed, reaches the range check.
    if (number.empty() || end != number.data() + number.size()) return TimeReading::kNotATime;
    if (error == std::errc::result_out_of_range) return TimeReading::kOutOfRange;
    // from_chars also accepts "inf" and "nan"; isfinite rejects them.
    if (error != std::errc() || !std::isfinite(count)) return TimeReading::kNotATime;
    // For example "1.5" at 512 ticks a unit gives 768; ticks is written only on success, so the
    // caller's value stays otherwise.
    const double value = std::round(count * unit_ticks);
    if (!(value >= double(INT32_MIN) && value <= double(INT32_MAX))) return TimeReading::kOutOfRange;
    ticks = static_cast<int32_t>(value);
    return TimeReading::kTicks;
}

// A number as short as it reads back, to three decimals.
std::string three_decimals(double value)
{
    char text[32];
    // Rounding to thousandths first makes 1/3 print as "0.333" and 4.0 as "4".
    const auto written = std::to_chars(text, text + sizeof text, std::round(value * 1000.0) / 1000.0);
    return std::string(text, written.ptr);
}

bool parse_in_units(std::string_view number, double unit_ticks, int32_t& ticks)
{
    return read_in_units(number, unit_ticks, ticks) == TimeReading::kTicks;
}
}  // namespace

double command_ticks_per_second(const CompositionC& composition)
{
    return demo_clock_rate(positive_or(composition.get_beats_per_minute(), CompositionC::kDefaultBeatsPerMinute),
                           positive_or(composition.get_beat_divisions(), CompositionC::kDefaultBeatDivisions));
}

double command_ticks_per_beat(const CompositionC& composition)
{
    // Seconds times 60 over beats per minute; the same fallback keeps the divisor positive.
    return command_ticks_per_second(composition) * 60.0 /
           positive_or(composition.get_beats_per_minute(), CompositionC::kDefaultBeatsPerMinute);
}

TimeReading read_time_argument(std::string_view text, const CompositionC& composition, int32_t& ticks)
{
    if (text.empty()) return TimeReading::kNotATime;
    const std::string_view number = text.substr(0, text.size() - 1);
    if (text.back() == 's') return read_in_units(number, command_ticks_per_second(composition), ticks);
    if (text.back() == 'b') return read_in_units(number, command_ticks_per_beat(composition), ticks);
    // Without a unit letter the whole text must be an integer: "1.5" stops at the dot and gives
    // kNotATime.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), ticks);
    if (end != text.data() + text.size()) return TimeReading::kNotATime;
    if (error == std::errc::result_out_of_range) return TimeReading::kOutOfRange;
    return error == std::errc() ? TimeReading::kTicks : TimeReading::kNotATime;
}

bool parse_time_argument(std::string_view text, const CompositionC& composition, int32_t& ticks)
{
    return read_time_argument(text, composition, ticks) == TimeReading::kTicks;
}

int32_t read_description_time(const JsonPath& j, const CompositionC& composition)
{
    // Integers are ticks as they stand; any other JSON value, such as 1.5, is dumped to text, has
    // no unit letter and fails.
    if (j.value().is_number_integer()) return j.as_int32();
    const std::string text = j.value().is_string() ? j.value().get<std::string>() : j.value().dump();
    const char unit = text.empty() ? '\0' : text.back();
    int32_t ticks = 0;
    // Out-of-range suffixed times also fall through to the failure, since parse_in_units returns
    // false for them.
    if (unit == 'b' &&
        parse_in_units(std::string_view(text).substr(0, text.size() - 1), command_ticks_per_beat(composition), ticks))
        return ticks;
    if (unit == 's' &&
        parse_in_units(std::string_view(text).substr(0, text.size() - 1), command_ticks_per_second(composition), ticks))
        return ticks;
    j.fail("expected ticks (an integer), seconds such as \"4s\" or beats such as \"2b\", not \"" + text.substr(0, 40) +
           "\"");
}

std::string resolve_time_argument(std::string_view option, std::string_view text, const CompositionC& composition,
                                  bool end_allowed, int32_t& ticks)
{
    // A valid time wins, so a marker named "16b" is never looked up: its text reads as beats.
    const TimeReading reading = read_time_argument(text, composition, ticks);
    bool found = reading == TimeReading::kTicks;
    std::vector<std::string> markers;
    for (int i = 0; !found && i < composition.get_marker_count(); ++i) {
        const CompositionMarker* marker = composition.get_marker(i);
        if (!marker) continue;
        if (marker->name == text) {
            ticks = marker->key;
            found = true;
        }
        markers.push_back(marker->name);
    }
    // A marker whose name matches text that reads as out of range is taken before this message;
    // text.back() is safe because kOutOfRange needs non-empty text.
    if (!found && reading == TimeReading::kOutOfRange) {
        const std::string said = std::string(option) + " " + std::string(text) + " is out of range";
        if (text.back() != 's' && text.back() != 'b')
            return said + ": times run from " + std::to_string(INT32_MIN) + " to " + std::to_string(INT32_MAX) +
                   " ticks";
        const double per_second = command_ticks_per_second(composition);
        // Beats are reported in seconds too: at 1000 ticks a second, times run to 2147483.647 s.
        return said + " for this document's tempo: at " + three_decimals(per_second) +
               " ticks a second, times run to " + three_decimals(double(INT32_MAX) / per_second) + " s";
    }
    if (!found)
        return std::string(option) +
               " wants ticks, seconds such as 1.5s, beats such as 16b or a marker's name, not \"" + std::string(text) +
               "\"" + name_choices(text, markers);
    const int32_t length = composition.get_length();
    // With a length of 3072, "3072" passes only with end_allowed (--to); negative times are not
    // rejected here.
    if (ticks > length || (ticks == length && !end_allowed)) {
        return std::string(option) + " " + std::string(text) + " is past the end: the demo is " +
               three_decimals(length / command_ticks_per_second(composition)) + " s (" + std::to_string(length) +
               " ticks) long";
    }
    return {};
}

}  // namespace lumivera
