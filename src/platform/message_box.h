#pragma once

#include <string_view>

namespace lumivera {

// A message for the person at the screen. On this platform it is one line on stderr,
// "Caption: text".
void show_message_box(std::string_view caption, std::string_view text);

}  // namespace lumivera
