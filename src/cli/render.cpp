/*
 * Sets up the `render` subcommand and its rules, then hands a parsed request to one of three
 * renderers. The command line's exclusions and the callback make exactly one of --out, --video or
 * --benchmark the output, and tie --png-level, --crf, --at and --part to the outputs they apply
 * to. run_render picks the benchmark, the video or the PNG folder from the options. frame_times
 * and parse_render_part turn the time range and the "K/N" part into values the renderers use.
 */
#include "cli/render.h"

#include "cli/render_benchmark.h"
#include "cli/render_files.h"
#include "cli/renderer_option.h"

#include <CLI/CLI.hpp>
#include <iostream>

namespace lumivera {

// Each time is from + i × step, not a running sum, so no error builds up; values are truncated
// toward zero. Example: 1000 ticks per second at 30 fps, from 0 to 90: step 33.33, times 0, 33,
// 66, then 100 ≥ 90 stops.
std::vector<int32_t> frame_times(int32_t from, int32_t to, double ticks_per_second, double fps)
{
    std::vector<int32_t> times;
    const double step = ticks_per_second / fps;
    // Also catches NaN, which fails every comparison.
    if (!(step > 0.0)) return times;
    for (size_t i = 0; i < kMaxRenderFrames; ++i) {
        const double time = double(from) + double(i) * step;
        if (time >= double(to)) break;
        times.push_back(static_cast<int32_t>(time));
    }
    return times;
}

bool parse_render_part(const std::string& text, RenderPart& part)
{
    const size_t slash = text.find('/');
    // At most five digits on each side, so stoi cannot overflow; a second slash is caught below as
    // a non-digit.
    if (slash == std::string::npos || slash == 0 || slash + 1 == text.size() || slash > 5 || text.size() - slash > 6)
        return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (i != slash && (text[i] < '0' || text[i] > '9')) return false;
    part.index = std::stoi(text.substr(0, slash));
    part.count = std::stoi(text.substr(slash + 1));
    // Example: "3/10" gives index 3, count 10; "0/5", "6/5" and "1/10001" are refused.
    return part.index >= 1 && part.index <= part.count && part.count <= kMaxRenderParts;
}

CLI::App* add_render_command(CLI::App& app, RenderOptions& options)
{
    CLI::App* render =
        app.add_subcommand("render", "Render frames of a document to PNG files or a video, without a screen");
    render->add_option("document", options.document, "Document to render")->required();
    CLI::Option* out = render->add_option("-o,--out", options.out, "Folder for frame_NNNNNN.png");
    CLI::Option* video = render->add_option(
        "--video", options.video, "Video file instead: .mp4, .m4v, .mov or .mkv (H.264 and AAC), .webm (VP9 and Opus)");
    // Mutually exclusive: a render writes either PNG frames or a video.
    out->excludes(video);
    CLI::Option* benchmark = render->add_flag(
        "--benchmark", options.benchmark,
        "Only draw the frames, as fast as they come, and print frames per second and the 50th, 95th and 99th "
        "percentile frame times: can this machine play the demo at --fps?");
    // A benchmark writes nothing, so neither output may go with it.
    benchmark->excludes(out)->excludes(video);
    render
        ->add_option("--png-level", options.png_level,
                     "PNG compression, 0 to 12: 0 stores the pixels uncompressed, 1 (default) is the fastest "
                     "compression, 6 about as small as common PNG writers, 12 the smallest and slowest; the pixels "
                     "are the same at every level")
        ->check(CLI::Range(PngEncoder::kMinLevel, PngEncoder::kMaxLevel))
        ->excludes(video)
        ->excludes(benchmark);
    render->add_option("--music", options.music,
                       "MP3 soundtrack for the video's sound and the audio spectrum (default: the document's name "
                       "with .mp3, else t-101_obr09_democompo.mp3 beside the document, when there is one)");
    // CLI11 checks the range and refuses --crf without --video at parse time.
    render->add_option("--crf", options.crf, "Video quality, 0 best (default 18 for H.264, 31 for VP9)")
        ->check(CLI::Range(0, 63))
        ->needs(video);
    add_renderer_option(*render, options.renderer);
    render->add_option("--size", options.size, "Frame size WxH (default: the composition's picture size)");
    render->add_option("--fps", options.fps, "Frames per second of demo time (default 30)")
        ->check(CLI::Range(0.001, 1000.0));
    render->add_option("--from", options.from,
                       "First time: ticks, seconds with an s suffix, or a marker's name (default 0)");
    render->add_option("--to", options.to, "End time, not rendered (default: the composition's length)");
    render
        ->add_option("--at", options.at,
                     "Render exactly these times instead: ticks, seconds such as 1.5s, or a marker's name (repeatable)")
        ->excludes(video)
        ->excludes(benchmark);
    render
        ->add_option("--part", options.part,
                     "K/N: only the K-th of N equal stretches of the frames, as a video without sound that "
                     "`lumivera join` puts together with the others")
        ->needs(video);
    // No output option is marked required, since any one of the three will do; this check runs
    // after parsing succeeds.
    render->callback([&options] {
        if (options.out.empty() && options.video.empty() && !options.benchmark)
            throw CLI::RequiredError("--out is required (or --video for a video file, or --benchmark)",
                                     CLI::ExitCodes::RequiredError);
    });
    return render;
}

int run_render(const RenderOptions& options, std::ostream& err)
{
    // The benchmark's report goes to standard output.
    return run_render(options, std::cout, err);
}

int run_render(const RenderOptions& options, std::ostream& out, std::ostream& err)
{
    // The options' exclusions ensure only one of these branches applies.
    if (options.benchmark) return render_benchmark(options, out, err);
    if (!options.video.empty()) return render_video(options, err);
    return render_png_folder(options, err);
}

}  // namespace lumivera
