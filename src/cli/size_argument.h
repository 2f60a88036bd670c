#pragma once

#include <string_view>

namespace lumivera {

// A picture size given as "WxH" (for instance "800x480"); each side 1 to 16384.
bool parse_size_argument(std::string_view text, int& width, int& height);

}  // namespace lumivera
