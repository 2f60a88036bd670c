#pragma once

#include "platform/diagnostics.h"
#include "timeline/document.h"

#include <string>
#include <vector>

namespace lumivera {

// What the document loader says while one document loads. The bare player shows the loader's
// message boxes as they come; a command gathers them and reports a load in one line that names
// the document, with the boxes and the reader's messages together.
class LoadMessages {
public:
    explicit LoadMessages(Diagnostics diagnostics) : diagnostics_(std::move(diagnostics)) {}
    LoadMessages(const LoadMessages&) = delete;
    LoadMessages& operator=(const LoadMessages&) = delete;

    // The loader's message box sink; the object must outlive the document's loads.
    MessageBoxSink sink();
    // After `document` loaded `path` with `result`: a command's one line when the load failed or
    // the loader had something to say; nothing for the bare player, whose boxes were shown.
    void report(const std::string& path, const Document& document, int result);

private:
    Diagnostics diagnostics_;
    std::vector<std::string> boxes_;
};

}  // namespace lumivera
