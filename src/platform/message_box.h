#pragma once

#include <string_view>

namespace lumivera {

// Answer of an OK message box.
inline constexpr int kMessageBoxOk = 1;

// Shows `text` to the user as one line "Caption: text" on the error stream.
int message_box(std::string_view text, std::string_view caption);

}  // namespace lumivera
