#include "cli/render.h"

#include "app/entry_point.h"
#include "app/png_folder_sink.h"
#include "app/schedule_clock.h"
#include "app/soundtrack_clip.h"
#include "app/video_file_sink.h"
#include "cli/exit_codes.h"
#include "cli/input_file.h"
#include "platform/interrupt_signals.h"
#include "cli/render_benchmark.h"
#include "cli/renderer_option.h"
#include "cli/size_argument.h"
#include "cli/soundtrack_choice.h"
#include "authoring/time_argument.h"
#include "platform/atomic_file.h"
#include "platform/png_file.h"
#include "platform/sha256.h"
#include "plugins/spectrum/audio_spectrum.h"
#include "timeline/composition.h"
#include "timeline/device_lookup.h"
#include "timeline/document.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <thread>

#include <unistd.h>

namespace lumivera {

namespace {
namespace fs = std::filesystem;

// More frames than this is a mistake in the arguments, not a render.
constexpr size_t kMaxFrames = 1'000'000;

// Hands frames to the file sink and says how far the render has come (frames, frames per
// second, time left): a line that rewrites itself on a terminal, a line every tenth of the way
// elsewhere.
class ProgressSink final : public FrameSink {
public:
    ProgressSink(FileFrameSink& files, size_t total, std::ostream& err)
        : files_(files), total_(total), err_(err), terminal_(isatty(STDERR_FILENO) != 0)
    {
    }

    bool take_frame(DeviceDriverC& device, size_t index, int32_t time) override
    {
        if (taken_ == 0) started_ = Clock::now();
        if (!files_.take_frame(device, index, time)) return false;
        report(++taken_);
        return true;
    }

    size_t get_taken() const { return taken_; }
    // Ends the line a terminal's progress left open, so that a message after it starts a line.
    void end_line()
    {
        if (line_open_) err_ << '\n';
        line_open_ = false;
    }

private:
    using Clock = std::chrono::steady_clock;

    void report(size_t done)
    {
        if (total_ < 20) return;
        const bool last = done == total_;
        if (terminal_ ? done % 10 != 0 && !last : done * 10 / total_ == (done - 1) * 10 / total_) return;
        const double seconds = std::chrono::duration<double>(Clock::now() - started_).count();
        const double rate = seconds > 0.0 ? double(done) / seconds : 0.0;
        err_ << (terminal_ ? "\r" : "") << "lumivera render: rendered " << done << " of " << total_ << " frames, " << std::fixed
             << std::setprecision(1) << rate << " fps";
        if (rate > 0.0 && !last) err_ << ", " << long(std::ceil(double(total_ - done) / rate)) << " s left";
        err_ << std::defaultfloat << (terminal_ ? "\x1b[K" : "") << (terminal_ && !last ? "" : "\n") << std::flush;
        line_open_ = terminal_ && !last;
    }

    FileFrameSink& files_;
    size_t total_;
    std::ostream& err_;
    bool line_open_ = false;
    bool terminal_;
    size_t taken_ = 0;
    Clock::time_point started_;
};

// Compressing PNG files: a worker per core, leaving one for drawing.
int png_workers()
{
    const int cores = int(std::thread::hardware_concurrency());
    return std::clamp(cores - 1, 1, 8);
}

}  // namespace

std::vector<int32_t> frame_times(int32_t from, int32_t to, double ticks_per_second, double fps)
{
    std::vector<int32_t> times;
    const double step = ticks_per_second / fps;
    if (!(step > 0.0)) return times;
    for (size_t i = 0; i < kMaxFrames; ++i) {
        const double time = double(from) + double(i) * step;
        if (time >= double(to)) break;
        times.push_back(static_cast<int32_t>(time));
    }
    return times;
}

bool parse_render_part(const std::string& text, RenderPart& part)
{
    const size_t slash = text.find('/');
    if (slash == std::string::npos || slash == 0 || slash + 1 == text.size() || slash > 5 || text.size() - slash > 6)
        return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (i != slash && (text[i] < '0' || text[i] > '9')) return false;
    part.index = std::stoi(text.substr(0, slash));
    part.count = std::stoi(text.substr(slash + 1));
    return part.index >= 1 && part.index <= part.count && part.count <= kMaxRenderParts;
}

namespace {
// Exactly the number again when read back.
std::string exact_number(double value)
{
    std::ostringstream text;
    text << std::setprecision(17) << value;
    return text.str();
}
}  // namespace

CLI::App* add_render_command(CLI::App& app, RenderOptions& options)
{
    CLI::App* render =
        app.add_subcommand("render", "Render frames of a document to PNG files or a video, without a screen");
    render->add_option("document", options.document, "Document to render")->required();
    CLI::Option* out = render->add_option("-o,--out", options.out, "Folder for frame_NNNNNN.png");
    CLI::Option* video = render->add_option(
        "--video", options.video, "Video file instead: .mp4, .m4v, .mov or .mkv (H.264 and AAC), .webm (VP9 and Opus)");
    out->excludes(video);
    CLI::Option* benchmark = render->add_flag(
        "--benchmark", options.benchmark,
        "Only draw the frames, as fast as they come, and print frames per second and the 50th, 95th and 99th "
        "percentile frame times: can this machine play the demo at --fps?");
    benchmark->excludes(out)->excludes(video);
    render->add_option("--png-level", options.png_level,
                       "PNG compression, 0 to 12: 0 stores the pixels uncompressed, 1 (default) is the fastest "
                       "compression, 6 about as small as common PNG writers, 12 the smallest and slowest; the pixels "
                       "are the same at every level")
        ->check(CLI::Range(PngEncoder::kMinLevel, PngEncoder::kMaxLevel))
        ->excludes(video)
        ->excludes(benchmark);
    render->add_option("--music", options.music,
                       "MP3 soundtrack for the video's sound and the audio spectrum (default: the document's name "
                       "with .mp3, else t-101_obr09_democompo.mp3 beside the document, when there is one)");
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
    render->add_option("--at", options.at,
                       "Render exactly these times instead: ticks, seconds such as 1.5s, or a marker's name (repeatable)")
        ->excludes(video)
        ->excludes(benchmark);
    render->add_option("--part", options.part,
                       "K/N: only the K-th of N equal stretches of the frames, as a video without sound that "
                       "`lumivera join` puts together with the others")
        ->needs(video);
    render->callback([&options] {
        if (options.out.empty() && options.video.empty() && !options.benchmark)
            throw CLI::RequiredError("--out is required (or --video for a video file, or --benchmark)",
                                     CLI::ExitCodes::RequiredError);
    });
    return render;
}

int run_render(const RenderOptions& options, std::ostream& err)
{
    return run_render(options, std::cout, err);
}

int run_render(const RenderOptions& options, std::ostream& out, std::ostream& err)
{
    // For the whole render: a signal stops the load, the soundtrack's decoding or the frames
    // where they are.
    const InterruptSignals signals;
    const auto stop_requested = [&signals] { return signals.received() != 0; };
    const Diagnostics diagnostics(err, "render");
    PlayerOptions player;
    player.document = options.document;
    player.diagnostics = diagnostics;
    player.stop_requested = stop_requested;
    player.display.kind = DisplayOptions::kHeadless;
    player.display.renderer = *parse_renderer_choice(options.renderer);
    if (!options.size.empty() && !parse_size_argument(options.size, player.display.width, player.display.height)) {
        diagnostics.say("--size wants a size such as 800x480, not \"" + options.size + "\"");
        return kExitUsage;
    }
    if (const std::string problem = input_file_problem(options.document); !problem.empty()) {
        diagnostics.say(problem);
        return kExitUnusable;
    }
    RenderPart part;
    if (!options.part.empty() && !parse_render_part(options.part, part)) {
        diagnostics.say("--part wants K/N with 1 <= K <= N <= " + std::to_string(kMaxRenderParts) + ", not \"" +
                        options.part + "\"");
        return kExitUsage;
    }
    // A part names its document by content, so that parts of different documents never join.
    std::string document_digest;
    if (part.count > 0) {
        std::string error;
        document_digest = sha256_of_file(options.document, error);
        if (document_digest.empty()) {
            diagnostics.say(error);
            return kExitUnusable;
        }
    }
    const bool to_video = !options.video.empty();
    if (to_video) {
        // Refused before the document is loaded; the writer checks again when it finishes.
        std::string problem;
        if (writable_target(options.video, problem).empty()) {
            diagnostics.say(problem);
            return kExitUnusable;
        }
    }
    const bool to_folder = !to_video && !options.benchmark;
    if (to_folder) {
        std::error_code error;
        if (fs::exists(options.out, error) && !fs::is_directory(options.out, error)) {
            diagnostics.say("--out " + options.out + " is not a folder");
            return kExitUnusable;
        }
    }
    // One soundtrack for the video's sound and the spectrum's levels.
    const SoundtrackChoice soundtrack(options.document, options.music);

    std::unique_ptr<FileFrameSink> files;
    std::optional<ScheduleClock> clock;
    std::optional<ProgressSink> sink;
    std::optional<RenderBenchmark> benchmark;
    bool nothing_to_render = false;
    size_t total_frames = 0;
    player.configure = [&](ApplicationC& application) {
        const Document& document = *application.get_document();
        const CompositionC& composition = document.get_composition();
        auto parse = [&](const std::string& text, const char* option, bool end_allowed, int32_t& ticks) {
            const std::string problem = resolve_time_argument(option, text, composition, end_allowed, ticks);
            if (!problem.empty()) diagnostics.say(problem);
            return problem.empty();
        };

        std::vector<int32_t> times;
        int32_t from = 0;
        if (!options.at.empty()) {
            for (const std::string& text : options.at) {
                int32_t ticks = 0;
                if (!parse(text, "--at", false, ticks)) return int(kExitUsage);
                times.push_back(ticks);
            }
        } else {
            int32_t to = composition.get_length();
            if (!options.from.empty() && !parse(options.from, "--from", false, from)) return int(kExitUsage);
            if (!options.to.empty() && !parse(options.to, "--to", true, to)) return int(kExitUsage);
            times = frame_times(from, to, command_ticks_per_second(composition), options.fps);
            if (times.size() == kMaxFrames) {
                diagnostics.say("more than " + std::to_string(kMaxFrames) + " frames; render a shorter range");
                return int(kExitUsage);
            }
        }
        if (times.empty()) {
            const bool range_given = !options.from.empty() || !options.to.empty();
            if (range_given) {
                diagnostics.say("no frame between --from and --to (the composition is " +
                                std::to_string(composition.get_length()) + " ticks long)");
                return int(kExitUsage);
            }
            diagnostics.say("no frame to render: the composition is " + std::to_string(composition.get_length()) +
                            " ticks long");
            nothing_to_render = true;
            return int(kExitUnusable);
        }
        const size_t span_frames = times.size();
        size_t part_first = 0;
        if (part.count > 0) {
            if (size_t(part.count) > span_frames) {
                diagnostics.say("--part " + options.part + ": only " + std::to_string(span_frames) +
                                " frames to split in " + std::to_string(part.count));
                return int(kExitUsage);
            }
            part_first = part.first(span_frames);
            times = std::vector<int32_t>(times.begin() + std::ptrdiff_t(part_first),
                                         times.begin() + std::ptrdiff_t(part.end(span_frames)));
        }
        total_frames = times.size();
        if (player.display.width == 0) {
            int width = composition.get_width();
            int height = composition.get_height();
            if (width < 1 || height < 1 || width > kMaxPictureSide || height > kMaxPictureSide) {
                diagnostics.say("the document's picture size is " + std::to_string(width) + "x" +
                                std::to_string(height) + "; give a frame size with --size");
                return int(kExitUnusable);
            }
            player.display.width = width;
            player.display.height = height;
            application.set_display({DisplayOptions::kHeadless, width, height, player.display.renderer});
        }

        // The spectrum follows the soundtrack in a benchmark too: its frames cost what they do in play.
        // A --music that is not there leaves the pictures still; the video refuses it below.
        const bool has_spectrum =
            find_device<AudioSpectrumC>(&document.get_device_context(), class_ids::kAudioSpectrum) != nullptr;
        // Which soundtrack the frames or the video use, said once the render is set to go (a
        // refusal is the one line); nothing when neither has a use for one.
        const auto say_soundtrack = [&] {
            if (!to_video && !has_spectrum) return;
            std::string line = soundtrack.describe();
            if (soundtrack.path().empty()) {
                line += "; ";
                if (to_video) line += has_spectrum ? "the video has no sound and the pictures do not pulse with the music"
                                                   : "the video has no sound";
                else line += "the pictures do not pulse with the music";
            }
            diagnostics.say(line);
        };
        application.set_spectrum_soundtrack(soundtrack.path(), true);
        if (options.benchmark) {
            benchmark.emplace(std::move(times), signals);
            application.set_clock(&*benchmark);
            application.set_frame_sink(&*benchmark);
            say_soundtrack();
            return int(kExitDone);
        }
        if (to_video) {
            VideoSettings settings{player.display.width, player.display.height, options.fps, options.crf, {}};
            const double duration = double(times.size()) / options.fps;
            const double start = double(from) / command_ticks_per_second(composition);
            if (part.count > 0) {
                using namespace part_tags;
                settings.tags = {
                    {kDocument, document_digest},
                    {kPart, std::to_string(part.index) + "/" + std::to_string(part.count)},
                    {kFrames, std::to_string(part_first) + "-" + std::to_string(part_first + times.size() - 1)},
                    {kSpanFrames, std::to_string(span_frames)},
                    {kSize, std::to_string(player.display.width) + "x" + std::to_string(player.display.height)},
                    {kFps, exact_number(options.fps)},
                    {kStart, exact_number(start)},
                    {kSettings, "crf " + std::to_string(options.crf) + ", renderer " + options.renderer},
                    {kSoundtrack, soundtrack.path().string()},
                };
            }
            std::unique_ptr<AudioClip> audio;
            // A video without the music asked for would be a surprise.
            if (soundtrack.given_is_missing()) {
                diagnostics.say(soundtrack.describe());
                return int(kExitUnusable);
            }
            // A part is pictures only: the whole span's sound is encoded once, when the parts are joined.
            if (!soundtrack.path().empty() && part.count == 0) {
                std::string error;
                audio = soundtrack_clip(soundtrack.path().string(), start, duration, error, stop_requested);
                if (!audio) {
                    if (!stop_requested()) diagnostics.say(error);
                    return int(kExitUnusable);
                }
            }
            auto video = std::make_unique<VideoFileSink>();
            std::string error;
            if (!video->open(options.video, settings, std::move(audio), error)) {
                diagnostics.say(error);
                return int(kExitUnusable);
            }
            files = std::move(video);
        } else {
            // Made only now, so that a refused render leaves nothing behind.
            std::error_code error;
            fs::create_directories(options.out, error);
            if (error || !fs::is_directory(options.out)) {
                diagnostics.say("cannot make the folder " + options.out + ": " + error.message());
                return int(kExitUnusable);
            }
            files = std::make_unique<PngFolderSink>(options.out, png_workers(), options.png_level);
        }
        sink.emplace(*files, times.size(), err);
        clock.emplace(std::move(times));
        application.set_clock(&*clock);
        application.set_frame_sink(&*sink);
        say_soundtrack();
        return int(kExitDone);
    };

    const int result = run_player(player);
    if (nothing_to_render) return kExitDone;
    // The exit code of a render that did not finish, which has said why: what the set-up refused
    // with, or an unusable document or device.
    const int failed = result > 0 ? result : int(kExitUnusable);
    const size_t drawn = benchmark ? benchmark->get_frames_timed() : sink ? sink->get_taken() : 0;
    const bool interrupted = signals.received() != 0 && (total_frames == 0 || drawn < total_frames);
    if (interrupted && drawn == 0) {
        // Stopped while loading or decoding the soundtrack: whatever was begun is dropped.
        files.reset();
        diagnostics.say("interrupted before the first frame; nothing written");
        return signals.exit_code();
    }
    if (benchmark) {
        if (result != 0 || benchmark->get_frames_timed() == 0) return failed;
        benchmark->print(out, player.display.width, player.display.height, options.fps);
        if (!interrupted) return 0;
        diagnostics.say("interrupted after " + std::to_string(benchmark->get_frames_timed()) + " frames");
        return signals.exit_code();
    }
    if (!files) return failed;
    if (result == 0 && interrupted) {
        sink->end_line();
        if (to_video) {
            // An unfinished video is removed; its sound would not fit the frames anyway.
            files.reset();
            diagnostics.say("interrupted: no video written to " + options.video);
            return signals.exit_code();
        }
        if (!files->finish()) {
            diagnostics.say(files->get_failure());
            return kExitUnusable;
        }
        diagnostics.say("interrupted: " + std::to_string(files->get_frames_written()) + " frames written to " +
                        options.out);
        return signals.exit_code();
    }
    // A failed run leaves no half-written video: the sink removes it.
    const bool finished = result == 0 && files->finish();
    if (!finished) {
        sink->end_line();
        if (result == 0) diagnostics.say(files->get_failure());
        return failed;
    }
    diagnostics.say(std::to_string(files->get_frames_written()) + " frames in " +
                    (to_video ? options.video : options.out));
    return kExitDone;
}

}  // namespace lumivera
