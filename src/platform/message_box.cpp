/*
 * Writes the box to stderr with an empty command, so it reads "Caption: text".
 */
#include "platform/message_box.h"

#include "platform/diagnostics.h"

#include <iostream>

namespace lumivera {

void show_message_box(std::string_view caption, std::string_view text)
{
    write_message(std::cerr, {}, {Severity::kError, {}, std::string(text), std::string(caption)});
}

}  // namespace lumivera
