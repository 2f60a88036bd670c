/*
 * Turns time text from the command line and from description files into composition ticks. A plain
 * integer is ticks, a trailing s means seconds at the composition's tick rate, and a trailing b
 * (in descriptions only) means beats. resolve_time_argument also accepts marker names and checks
 * the result against the composition's length. A tempo or beat division that is not positive falls
 * back to the composition's defaults.
 */
#include "cli/time_argument.h"

#include "app/music_clock.h"
#include "describe/json_path.h"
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

// A number followed by one unit letter, `unit_ticks` ticks each, rounded to the nearest tick.
bool parse_in_units(std::string_view number, double unit_ticks, int32_t& ticks)
{
    double count = 0;
    // from_chars for double accepts forms such as 1.5, 1e3, inf and nan, but not a leading plus;
    // isfinite rejects inf and nan.
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), count);
    if (number.empty() || error != std::errc() || end != number.data() + number.size() || !std::isfinite(count))
        return false;
    const double value = std::round(count * unit_ticks);
    // Values beyond the int32 range are refused, not clamped; the negated form also refuses a NaN
    // product.
    if (!(value >= double(INT32_MIN) && value <= double(INT32_MAX))) return false;
    ticks = static_cast<int32_t>(value);
    return true;
}
}  // namespace

double command_ticks_per_second(const CompositionC& composition)
{
    return MusicClock::clock_rate(positive_or(composition.get_beats_per_minute(), CompositionC::kDefaultBeatsPerMinute),
                                  positive_or(composition.get_beat_divisions(), CompositionC::kDefaultBeatDivisions));
}

double command_ticks_per_beat(const CompositionC& composition)
{
    // Ticks per second times 60, over beats per minute, is ticks per beat. Example: at 120 bpm a
    // beat is half a second, so "2b" gives the same ticks as "1s".
    return command_ticks_per_second(composition) * 60.0 /
           positive_or(composition.get_beats_per_minute(), CompositionC::kDefaultBeatsPerMinute);
}

bool parse_time_argument(std::string_view text, const CompositionC& composition, int32_t& ticks)
{
    if (text.empty()) return false;
    // Only s is a unit here, so "2b" on the command line is not a time. Example: "1.5s" at R ticks
    // per second gives round(1.5*R).
    if (text.back() == 's')
        return parse_in_units(text.substr(0, text.size() - 1), command_ticks_per_second(composition), ticks);
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), ticks);
    return error == std::errc() && end == text.data() + text.size();
}

int32_t read_description_time(const JsonPath& j, const CompositionC& composition)
{
    // An integer JSON number is taken as ticks. Anything else is read as text, a non-string by its
    // JSON dump, so 1.5 becomes "1.5" and is refused for having no unit.
    if (j.value().is_number_integer()) return j.as_int32();
    const std::string text = j.value().is_string() ? j.value().get<std::string>() : j.value().dump();
    const char unit = text.empty() ? '\0' : text.back();
    int32_t ticks = 0;
    if (unit == 'b' && parse_in_units(std::string_view(text).substr(0, text.size() - 1),
                                      command_ticks_per_beat(composition), ticks))
        return ticks;
    if (unit == 's' && parse_time_argument(text, composition, ticks)) return ticks;
    // Only the first 40 characters of the value are quoted.
    j.fail("expected ticks (an integer), seconds such as \"4s\" or beats such as \"2b\", not \"" + text.substr(0, 40) + "\"");
}

std::string resolve_time_argument(std::string_view option, std::string_view text, const CompositionC& composition,
                                  bool end_allowed, int32_t& ticks)
{
    // Number forms are tried first, so a marker named like a number, say "100", is never matched
    // by its name.
    bool found = parse_time_argument(text, composition, ticks);
    // The first marker with exactly this name wins.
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
        // Null markers are skipped and not counted, so the separator before the first listed name
        // is still "; markers: ".
        for (int i = 0, named = 0; i < composition.get_marker_count(); ++i) {
            if (const CompositionMarker* marker = composition.get_marker(i))
                line += (named++ == 0 ? "; markers: " : ", ") + marker->name;
        }
        return line;
    }
    const int32_t length = composition.get_length();
    // The length itself is the end: allowed for an end such as --to, refused for --from and --at.
    if (ticks > length || (ticks == length && !end_allowed)) {
        char seconds[32];
        // Seconds are rounded to thousandths for the message. Example: 4800 ticks at 960 per
        // second gives "5".
        const auto written = std::to_chars(seconds, seconds + sizeof seconds,
                                           std::round(length / command_ticks_per_second(composition) * 1000.0) / 1000.0);
        return std::string(option) + " " + std::string(text) + " is past the end: the demo is " +
               std::string(seconds, written.ptr) + " s (" + std::to_string(length) + " ticks) long";
    }
    // An empty string means the time is good and ticks holds it.
    return {};
}

}  // namespace lumivera
