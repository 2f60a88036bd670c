#pragma once

#include <iosfwd>

namespace lumivera {

struct RenderOptions;

// Frames into DIR/frame_NNNNNN.png, made as they are drawn, with a progress line.
int render_png_folder(const RenderOptions& options, std::ostream& err);
// Frames into a video with the soundtrack's sound for the same stretch of time, or one part of
// such a video, pictures only, for `lumivera join`.
int render_video(const RenderOptions& options, std::ostream& err);

}  // namespace lumivera
