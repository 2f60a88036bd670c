#pragma once

#include "platform/diagnostics.h"

#include <cstdint>
#include <string>
#include <utility>

namespace CLI {
class App;
}

namespace lumivera {

class CompositionC;

// One picture that stands for a document, as a file manager shows it.
struct ThumbnailRequest {
    std::string document;
    std::string out;  // the PNG file
    int size = 256;   // pixels of the longer side
};

inline constexpr int kDefaultThumbnailSize = 256;

// The moment a document is best shown at: its marker named "thumbnail", else its first marker
// after 0, else a third of its length (markers outside the demo are passed over).
int32_t thumbnail_time(const CompositionC& composition);

// The picture size with the longer side `longer` and the composition's proportions; false when
// the composition's own size is not a picture size.
bool thumbnail_size(int width, int height, int longer, int& thumbnail_width, int& thumbnail_height);

// Draws the frame at thumbnail_time, headless and without the soundtrack, and writes it as a PNG
// whose longer side is request.size. Problems are one line through `diagnostics`; answers the
// exit code: 0, or 1 for a document that cannot be used or a file that cannot be written.
int write_thumbnail(const ThumbnailRequest& request, const Diagnostics& diagnostics);

CLI::App* add_thumbnail_command(CLI::App& app, ThumbnailRequest& request);
int run_thumbnail(const ThumbnailRequest& request, std::ostream& err);

}  // namespace lumivera
