/*
 * Passes the document loader's message boxes on to the bare player, or gathers them for a command.
 * For a command it then folds them, together with the document's load errors, into one line that
 * names the file.
 */
#include "app/load_messages.h"

#include "core/result.h"

namespace lumivera {

namespace {
// What a loader's result code means, for a failure the reader has no message for.
const char* result_text(int result)
{
    switch (result) {
    case kEndOfFile: return "the file ends early";
    case kNotOpen: return "cannot be opened";
    case kReadError: return "read error";
    case kWrongMagic: return "wrong file magic";
    default: return "error";
    }
}
}  // namespace

MessageBoxSink LoadMessages::sink()
{
    return [this](std::string_view caption, std::string_view text) {
        if (diagnostics_.is_command())
            boxes_.emplace_back(text);
        else
            diagnostics_.message_box(caption, text);
    };
}

void LoadMessages::report(const std::string& path, const Document& document, int result)
{
    // The bare player has already shown its boxes. A command with a clean load and no boxes says
    // nothing.
    if (!diagnostics_.is_command() || (result == 0 && boxes_.empty())) {
        boxes_.clear();
        return;
    }
    std::string line = path + ":";
    for (const std::string& box : boxes_) line += " " + box;
    const std::vector<std::string>& errors = document.get_load_errors();
    // "loading failed" is added when no box explained the failure or when the reader left errors.
    // The result code's text appears only when there are no reader errors to name the cause.
    if (result != 0 && (boxes_.empty() || !errors.empty())) {
        line += " loading failed";
        for (size_t i = 0; i < errors.size(); ++i) line += (i == 0 ? ": " : "; ") + errors[i];
        if (errors.empty())
            line += std::string(" (") + result_text(result) + ", result " + std::to_string(result) + ")";
    }
    boxes_.clear();
    diagnostics_.say(line);
}

}  // namespace lumivera
