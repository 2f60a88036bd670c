#pragma once

#include "platform/png_encoder.h"
#include "platform/video_part_tags.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace lumivera {

struct RenderOptions {
    std::string document;
    std::string out;    // folder for PNG frames, or:
    std::string video;  // a video file (its extension picks the container)
    std::string music;  // MP3 soundtrack for the video's sound and the audio spectrum; empty: the
                        // one beside the document (or the executable), when there is one
    int crf = -1;       // video quality; negative: the encoder's default
    int png_level = PngEncoder::kDefaultLevel;  // 0 (stored) to 12 (smallest)
    bool benchmark = false;                     // draw and time the frames, write nothing
    std::string size;                           // "WxH"; empty: the composition's picture size
    std::string renderer = "auto";              // es1, es2 or auto
    double fps = 30.0;
    std::string from;             // ticks, or seconds with an `s` suffix; empty: 0
    std::string to;               // empty: the composition's length
    std::vector<std::string> at;  // explicit times instead of the from-to range
    std::string part;             // "K/N": only the K-th of N equal frame ranges, a video without sound
};

// A render split in `count` parts, `index` from 1: the part's frames are [first, end) of `total`.
struct RenderPart {
    int index = 0;
    int count = 0;
    size_t first(size_t total) const { return size_t(index - 1) * total / size_t(count); }
    size_t end(size_t total) const { return size_t(index) * total / size_t(count); }
};

// "K/N" with 1 <= K <= N <= kMaxRenderParts; false when it is not one.
bool parse_render_part(const std::string& text, RenderPart& part);
inline constexpr int kMaxRenderParts = 10000;
// More frames than this is a mistake in the arguments, not a render.
inline constexpr size_t kMaxRenderFrames = 1'000'000;

CLI::App* add_render_command(CLI::App& app, RenderOptions& options);

// Renders frames headless to DIR/frame_NNNNNN.png, or to a video with the soundtrack's sound for
// the same stretch of time. The demo time of each frame comes from the arguments, never from a
// clock, and the soundtrack's levels are analysed before the first frame, so every run of the
// same arguments writes the same pixels. Files appear under their names only when complete.
// SIGINT or SIGTERM stop the render after the frame being drawn: the frames drawn are written
// (a video is not made) and the exit code is 128 + the signal's number. With `benchmark` the
// frames are only drawn, and their rate and times go to `out`.
int run_render(const RenderOptions& options, std::ostream& out, std::ostream& err);
int run_render(const RenderOptions& options, std::ostream& err);

// Demo times of the frames: `at` when given, otherwise from + i x ticks_per_second / fps up to
// (not including) `to`.
std::vector<int32_t> frame_times(int32_t from, int32_t to, double ticks_per_second, double fps);

}  // namespace lumivera
