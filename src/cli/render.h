#pragma once

#include <CLI/CLI.hpp>

#include <iosfwd>
#include <string>
#include <vector>

namespace lumivera {

struct RenderOptions {
    std::string document;
    std::string out;
    std::string size;      // "WxH"; empty: the composition's picture size
    double fps = 30.0;
    std::string from;      // ticks, or seconds with an `s` suffix; empty: 0
    std::string to;        // empty: the composition's length
    std::vector<std::string> at;  // explicit times instead of the from-to range
    std::string music;     // soundtrack for the audio spectrum; empty: the one beside the document
};

CLI::App* add_render_command(CLI::App& app, RenderOptions& options);

// Renders frames headless to DIR/frame_NNNNNN.png. The demo time of each frame comes from the
// arguments, never from a clock, and the soundtrack's levels are analysed before the first frame,
// so every run of the same arguments writes the same pixels.
int run_render(const RenderOptions& options, std::ostream& err);

// Demo times of the frames: `at` when given, otherwise from + i x ticks_per_second / fps up to
// (not including) `to`.
std::vector<int32_t> frame_times(int32_t from, int32_t to, double ticks_per_second, double fps);

}  // namespace lumivera
