#pragma once

#include <cstdint>
#include <string_view>

namespace lumivera {

class CompositionC;

// Ticks per second of a composition for the command line: the demo clock's rate for its tempo,
// where a beats-per-minute or beat-divisions field of zero or less counts as its default (120
// and 4), so that a broken tempo still gives every command the same usable second.
double command_ticks_per_second(const CompositionC& composition);

// A time given on the command line: ticks ("3072", "-20") or seconds with an `s` suffix
// ("1.5s"), converted at command_ticks_per_second and rounded to the nearest tick. False for
// text that is neither, or a time outside the signed 32-bit tick range.
bool parse_time_argument(std::string_view text, const CompositionC& composition, int32_t& ticks);

}  // namespace lumivera
