#include "platform/diagnostics.h"

#include <iostream>

namespace lumivera {

Diagnostics::Diagnostics() : Diagnostics(std::cerr) {}

Diagnostics::Diagnostics(std::ostream& err, std::string_view command)
    : Diagnostics(
          [&err, command = std::string(command)](const Diagnostic& message) { write_message(err, command, message); },
          command)
{
}

Diagnostics::Diagnostics(DiagnosticSink sink, std::string_view command) : sink_(std::move(sink)), command_(command) {}

void Diagnostics::report(const Diagnostic& message) const
{
    if (sink_) sink_(message);
}

void write_message(std::ostream& out, std::string_view command, const Diagnostic& message)
{
    if (message.severity == Severity::kDetail) {
        out << message.text << std::flush;
        return;
    }
    // The bare player's boxes keep the form of the platform's message box.
    if (!message.box_caption.empty() && command.empty()) {
        out << message.box_caption << ": " << message.text << '\n' << std::flush;
        return;
    }
    // A command says a box's text in its own voice.
    const std::string words = message.box_caption.empty() ? message.line() : on_one_line(message.text);
    out << (command.empty() ? "lumivera: " : "lumivera " + std::string(command) + ": ") << words << '\n' << std::flush;
}

}  // namespace lumivera
