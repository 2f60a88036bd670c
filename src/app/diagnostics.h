#pragma once

#include <ostream>
#include <string>
#include <string_view>

namespace lumivera {

// Where a run's messages go: one line each on the error stream, "lumivera COMMAND: text", so
// that a person (or a script) sees at a glance which program and command speaks. The bare
// player has no command: its lines start "lumivera:", and its message boxes keep the form they
// have always had ("Caption: text"); a command says a box's text in its own voice instead.
class Diagnostics {
public:
    // The bare player's, on stderr.
    Diagnostics();
    explicit Diagnostics(std::ostream& err, std::string_view command = {});

    // One line; line breaks inside `text` become "; ", so a message never spans lines.
    void say(std::string_view text) const;
    // A message box of the player or the document loader.
    void message_box(std::string_view caption, std::string_view text) const;

    // The stream itself, for output that is not a message (a progress line rewriting itself).
    std::ostream& stream() const { return *err_; }
    bool is_command() const { return !command_.empty(); }
    const std::string& command() const { return command_; }

private:
    std::ostream* err_;
    std::string command_;
};

}  // namespace lumivera
