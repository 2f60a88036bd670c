#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lumivera {

class CompositionC;
class JsonPath;

// Ticks per second of a composition for the command line: the demo clock's rate for its tempo,
// where a beats-per-minute or beat-divisions field of zero or less counts as its default (120
// and 4), so that a broken tempo still gives every command the same usable second.
double command_ticks_per_second(const CompositionC& composition);
// Ticks per beat at the same tempo (256 per division).
double command_ticks_per_beat(const CompositionC& composition);

enum class TimeReading { kTicks, kNotATime, kOutOfRange };

// A time given on the command line: ticks ("3072", "-20"), seconds with an `s` suffix ("1.5s")
// or beats with a `b` suffix ("16b"), converted at command_ticks_per_second (or _per_beat) and
// rounded to the nearest tick. kOutOfRange for a time outside the signed 32-bit tick range,
// which a fast tempo reaches within seconds.
TimeReading read_time_argument(std::string_view text, const CompositionC& composition, int32_t& ticks);
// The same, true only for a time in range.
bool parse_time_argument(std::string_view text, const CompositionC& composition, int32_t& ticks);

// A time or a length in a description: ticks (an integer), seconds ("4s") or beats ("2b") at the
// composition's tempo (as command_ticks_per_second counts it), rounded to the nearest tick.
// Throws BuildError naming the JSON path for anything else.
int32_t read_description_time(const JsonPath& j, const CompositionC& composition);

// A time of the demo taken by an option (`option` is its name, "--at"): a time argument or the
// name of one of the composition's markers, and not past the demo's end. The end itself is a
// time only for `end_allowed` (--to: rendering stops there); every other time shows a moment of
// the demo, which ends when its length is reached. Empty on success; otherwise the line that
// says what is wrong: what the option takes (and the closest marker's name and all of them),
// a time beyond the ticks at this tempo, or the demo's length.
std::string resolve_time_argument(std::string_view option, std::string_view text, const CompositionC& composition,
                                  bool end_allowed, int32_t& ticks);

}  // namespace lumivera
