/*
 * Turns messages into single lines on the error stream, prefixed "lumivera:" or "lumivera
 * COMMAND:". Message boxes go through say when a command is set, and otherwise print "Caption:
 * text".
 */
#include "app/diagnostics.h"

#include <iostream>

namespace lumivera {

Diagnostics::Diagnostics() : Diagnostics(std::cerr) {}

Diagnostics::Diagnostics(std::ostream& err, std::string_view command) : err_(&err), command_(command) {}

void Diagnostics::say(std::string_view text) const
{
    while (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    std::string line = command_.empty() ? "lumivera: " : "lumivera " + command_ + ": ";
    for (const char c : text) {
        if (c == '\n')
            line += "; ";
        else
            line += c;
    }
    *err_ << line << '\n' << std::flush;
}

void Diagnostics::message_box(std::string_view caption, std::string_view text) const
{
    // A command shows only the box's text; the caption is dropped.
    if (is_command()) {
        say(text);
        return;
    }
    // The bare player's boxes keep the form of the platform's message box.
    *err_ << caption << ": " << text << '\n' << std::flush;
}

}  // namespace lumivera
