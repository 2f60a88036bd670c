/*
 * Flattens message text onto one line and builds the "subject: warning: text" form of a
 * Diagnostic.
 */
#include "platform/diagnostic.h"

namespace lumivera {

std::string on_one_line(std::string_view text)
{
    while (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    // "a\nb\n\n" first loses its trailing breaks and then becomes "a; b".
    std::string line;
    for (const char c : text) {
        if (c == '\n')
            line += "; ";
        else
            line += c;
    }
    return line;
}

std::string Diagnostic::line() const
{
    // Subject "in.lv" with a warning "x" gives "in.lv: warning: x"; the other severities add no
    // word.
    std::string words = subject.empty() ? std::string() : subject + ": ";
    if (severity == Severity::kWarning) words += "warning: ";
    return on_one_line(words + text);
}

}  // namespace lumivera
