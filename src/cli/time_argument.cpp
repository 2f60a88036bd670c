#include "cli/time_argument.h"

#include <charconv>
#include <cmath>

namespace lumivera {

bool parse_time_argument(std::string_view text, double ticks_per_second, int32_t& ticks)
{
    if (text.empty()) return false;
    const char* first = text.data();
    const char* last = first + text.size();
    if (text.back() == 's') {
        double seconds = 0;
        const auto [end, error] = std::from_chars(first, last - 1, seconds);
        if (error != std::errc() || end != last - 1 || !std::isfinite(seconds)) return false;
        const double value = std::round(seconds * ticks_per_second);
        if (!(value >= double(INT32_MIN) && value <= double(INT32_MAX))) return false;
        ticks = static_cast<int32_t>(value);
        return true;
    }
    const auto [end, error] = std::from_chars(first, last, ticks);
    return error == std::errc() && end == last;
}

}  // namespace lumivera
