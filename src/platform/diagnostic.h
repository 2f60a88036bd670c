#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace lumivera {

enum class Severity {
    kDetail,  // lines that stand as they are, before the message they explain (a load's report)
    kNote,
    kWarning,
    kError,
};

// One thing the program has to say. Every part reports messages like this; only whoever runs
// the program decides how they are shown (lines on the error stream, a box, a list kept for
// later).
struct Diagnostic {
    Severity severity = Severity::kError;
    std::string subject;  // the file or option it is about; empty for the run as a whole
    std::string text;
    // The title of the message box the speaker asks for (the player and the document loader
    // show boxes); empty for a line.
    std::string box_caption;

    // The words without the program's name: "subject: warning: text".
    std::string line() const;
};

using DiagnosticSink = std::function<void(const Diagnostic&)>;

// Line breaks inside `text` become "; ", so that a message never spans lines; trailing ones go.
std::string on_one_line(std::string_view text);

// Where a part that shows message boxes (the document loader, the player, the device) sends
// them; whoever runs it turns them into messages with a box caption.
using MessageBoxSink = std::function<void(std::string_view caption, std::string_view text)>;

}  // namespace lumivera
