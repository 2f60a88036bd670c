/*
 * Parses a WxH picture size, where both sides are whole decimal numbers from 1 to kMaxSide.
 */
#include "cli/size_argument.h"

#include <charconv>

namespace lumivera {

namespace {
constexpr int kMaxSide = 16384;

bool parse_side(std::string_view text, int& side)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), side);
    // The end check rejects trailing text such as "80px". A minus sign parses but fails the range
    // check.
    return error == std::errc() && end == text.data() + text.size() && side >= 1 && side <= kMaxSide;
}
}  // namespace

bool parse_size_argument(std::string_view text, int& width, int& height)
{
    // The first x or X splits the text, so "800X480" works, and "8x0x4" fails on its height "0x4".
    const size_t cross = text.find_first_of("xX");
    if (cross == std::string_view::npos) return false;
    return parse_side(text.substr(0, cross), width) && parse_side(text.substr(cross + 1), height);
}

}  // namespace lumivera
