#pragma once

#include <cstdint>
#include <string_view>

namespace lumivera {

// A time given on the command line: ticks ("3072", "-20") or seconds with an `s` suffix
// ("1.5s"), converted with `ticks_per_second` and rounded to the nearest tick. False for text
// that is neither, or a time outside the signed 32-bit tick range.
bool parse_time_argument(std::string_view text, double ticks_per_second, int32_t& ticks);

}  // namespace lumivera
