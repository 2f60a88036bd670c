#pragma once

#include "platform/diagnostic.h"

#include <ostream>
#include <string>
#include <string_view>

namespace lumivera {

// Where a run's messages go: the one channel every part of the program speaks through. Made on
// an error stream, it writes one line a message, "lumivera COMMAND: text", so that a person (or
// a script) sees at a glance which program and command speaks. The bare player has no command:
// its lines start "lumivera:", and its message boxes keep the form they have always had
// ("Caption: text"); a command says a box's text in its own voice instead. Made on a sink, it
// hands the messages to whoever keeps them.
class Diagnostics {
public:
    // The bare player's, on stderr.
    Diagnostics();
    explicit Diagnostics(std::ostream& err, std::string_view command = {});
    // Messages go to `sink`, in the voice of `command` (empty: the bare player's).
    Diagnostics(DiagnosticSink sink, std::string_view command);

    void report(const Diagnostic& message) const;
    // An error about the run; line breaks inside `text` become "; " on a stream.
    void say(std::string_view text) const { report({Severity::kError, {}, std::string(text), {}}); }
    // A message box of the player or the document loader.
    void message_box(std::string_view caption, std::string_view text) const
    {
        report({Severity::kError, {}, std::string(text), std::string(caption)});
    }

    bool is_command() const { return !command_.empty(); }
    const std::string& command() const { return command_; }

private:
    DiagnosticSink sink_;
    std::string command_;
};

// The one place messages become text on a stream. A box is "Caption: text" for the bare player
// and a line in a command's voice; a line is "lumivera COMMAND: text" on one line.
void write_message(std::ostream& out, std::string_view command, const Diagnostic& message);

}  // namespace lumivera
