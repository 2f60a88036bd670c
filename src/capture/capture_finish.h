#pragma once

#include <iosfwd>
#include <string>

namespace lumivera {

struct CaptureFinishOptions {
    std::string document;
    std::string out;
    int parts = 1;
    std::string size;
    std::string fps;
};

// The last step of capturing a document, once its parts are rendered: joins them into
// OUT/NAME.mp4 (with the sound), writes the thumbnail OUT/NAME.png and then the record
// OUT/NAME.json, whose presence says that the capture is complete, and removes the parts.
int run_capture_finish(const CaptureFinishOptions& options, std::ostream& err);

}  // namespace lumivera
