#include "cli/render.h"

#include "app/entry_point.h"
#include "app/png_folder_sink.h"
#include "app/schedule_clock.h"
#include "app/soundtrack_clip.h"
#include "app/video_file_sink.h"
#include "cli/default_files.h"
#include "cli/interrupt_signals.h"
#include "cli/render_benchmark.h"
#include "cli/size_argument.h"
#include "cli/time_argument.h"
#include "timeline/document.h"
#include "platform/atomic_file.h"
#include "platform/png_file.h"
#include "timeline/composition.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <memory>
#include <optional>
#include <ostream>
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
        err_ << (terminal_ ? "\r" : "") << "rendered " << done << " of " << total_ << " frames, " << std::fixed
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

CLI::App* add_render_command(CLI::App& app, RenderOptions& options)
{
    CLI::App* render =
        app.add_subcommand("render", "Render frames of a document to PNG files or a video, without a screen");
    render->add_option("document", options.document, "Document to render")->required();
    CLI::Option* out = render->add_option("--out", options.out, "Folder for frame_NNNNNN.png");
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
                       "MP3 soundtrack for the video's sound and the audio spectrum (default: "
                       "t-101_obr09_democompo.mp3 beside the document or the executable, when there is one)");
    render->add_option("--crf", options.crf, "Video quality, 0 best (default 18 for H.264, 31 for VP9)")
        ->check(CLI::Range(0, 63));
    render->add_option("--size", options.size, "Frame size WxH (default: the composition's picture size)");
    render->add_option("--fps", options.fps, "Frames per second of demo time (default 30)")
        ->check(CLI::Range(0.001, 1000.0));
    render->add_option("--from", options.from, "First time: ticks, or seconds with an s suffix (default 0)");
    render->add_option("--to", options.to, "End time, not rendered (default: the composition's length)");
    render->add_option("--at", options.at, "Render exactly these times instead (repeatable)")
        ->excludes(video)
        ->excludes(benchmark);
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
    PlayerOptions player;
    player.document = options.document;
    player.stop_requested = stop_requested;
    player.display.kind = DisplayOptions::kHeadless;
    if (!options.size.empty() && !parse_size_argument(options.size, player.display.width, player.display.height)) {
        err << "lumivera render: --size wants a size such as 800x480, not \"" << options.size << "\"\n";
        return 1;
    }
    const bool to_video = !options.video.empty();
    if (to_video) {
        // Refused before the document is loaded; the writer checks again when it finishes.
        std::string problem;
        if (writable_target(options.video, problem).empty()) {
            err << "lumivera render: " << problem << '\n';
            return 1;
        }
    }
    if (!to_video && !options.benchmark) {
        std::error_code error;
        if (fs::exists(options.out, error) && !fs::is_directory(options.out, error)) {
            err << "lumivera render: --out " << options.out << " is not a folder\n";
            return 1;
        }
        fs::create_directories(options.out, error);
        if (error || !fs::is_directory(options.out)) {
            err << "lumivera render: cannot make the folder " << options.out << ": " << error.message() << '\n';
            return 1;
        }
    }
    // One soundtrack for the video's sound and the spectrum's levels; the place it would be when
    // there is none, for the message.
    fs::path music = find_soundtrack(options.document, options.music);
    if (music.empty()) music = fs::path(options.document).parent_path() / kMusicFileName;

    std::unique_ptr<FileFrameSink> files;
    std::optional<ScheduleClock> clock;
    std::optional<ProgressSink> sink;
    std::optional<RenderBenchmark> benchmark;
    bool nothing_to_render = false;
    size_t total_frames = 0;
    player.configure = [&](ApplicationC& application) {
        const CompositionC& composition = application.get_document()->get_composition();
        auto parse = [&](const std::string& text, const char* what, int32_t& ticks) {
            if (parse_time_argument(text, composition, ticks)) return true;
            err << "lumivera render: " << what << " wants ticks or seconds such as 1.5s, not \"" << text << "\"\n";
            return false;
        };

        std::vector<int32_t> times;
        int32_t from = 0;
        if (!options.at.empty()) {
            for (const std::string& text : options.at) {
                int32_t ticks = 0;
                if (!parse(text, "--at", ticks)) return false;
                times.push_back(ticks);
            }
        } else {
            int32_t to = composition.get_length();
            if (!options.from.empty() && !parse(options.from, "--from", from)) return false;
            if (!options.to.empty() && !parse(options.to, "--to", to)) return false;
            times = frame_times(from, to, command_ticks_per_second(composition), options.fps);
            if (times.size() == kMaxFrames) {
                err << "lumivera render: more than " << kMaxFrames << " frames; render a shorter range\n";
                return false;
            }
        }
        if (times.empty()) {
            const bool range_given = !options.from.empty() || !options.to.empty();
            if (range_given) {
                err << "lumivera render: no frame between --from and --to (the composition is "
                    << composition.get_length() << " ticks long)\n";
                return false;
            }
            err << "lumivera render: no frame to render: the composition is " << composition.get_length()
                << " ticks long\n";
            nothing_to_render = true;
            return false;
        }
        total_frames = times.size();
        if (player.display.width == 0) {
            int width = composition.get_width();
            int height = composition.get_height();
            if (width < 1 || height < 1 || width > kMaxPictureSide || height > kMaxPictureSide) {
                err << "lumivera render: the document's picture size is " << width << "x" << height
                    << "; give a frame size with --size\n";
                return false;
            }
            player.display.width = width;
            player.display.height = height;
            application.set_display({DisplayOptions::kHeadless, width, height});
        }

        // The spectrum follows the soundtrack in a benchmark too: its frames cost what they do in play.
        std::error_code absent;
        const bool soundtrack = !options.music.empty() || fs::exists(music, absent);
        application.set_spectrum_soundtrack(soundtrack ? music : fs::path(), true);
        if (options.benchmark) {
            benchmark.emplace(std::move(times), signals);
            application.set_clock(&*benchmark);
            application.set_frame_sink(&*benchmark);
            return true;
        }
        if (to_video) {
            VideoSettings settings{player.display.width, player.display.height, options.fps, options.crf};
            const double duration = double(times.size()) / options.fps;
            std::unique_ptr<AudioClip> audio;
            std::error_code missing;
            if (!options.music.empty() || fs::exists(music, missing)) {
                std::string error;
                audio = soundtrack_clip(music.string(), double(from) / command_ticks_per_second(composition), duration,
                                        error, stop_requested);
                if (!audio) {
                    if (!stop_requested()) err << "lumivera render: " << error << '\n';
                    return false;
                }
            } else {
                err << "lumivera render: no soundtrack at " << music.string() << "; the video has no sound\n";
            }
            auto video = std::make_unique<VideoFileSink>();
            std::string error;
            if (!video->open(options.video, settings, std::move(audio), error)) {
                err << "lumivera render: " << error << '\n';
                return false;
            }
            files = std::move(video);
        } else {
            files = std::make_unique<PngFolderSink>(options.out, png_workers(), options.png_level);
        }
        sink.emplace(*files, times.size(), err);
        clock.emplace(std::move(times));
        application.set_clock(&*clock);
        application.set_frame_sink(&*sink);
        return true;
    };

    const int result = run_player(player);
    if (nothing_to_render) return 0;
    const size_t drawn = benchmark ? benchmark->get_frames_timed() : sink ? sink->get_taken() : 0;
    const bool interrupted = signals.received() != 0 && (total_frames == 0 || drawn < total_frames);
    if (interrupted && drawn == 0) {
        // Stopped while loading or decoding the soundtrack: whatever was begun is dropped.
        files.reset();
        err << "lumivera render: interrupted before the first frame; nothing written\n";
        return signals.exit_code();
    }
    if (benchmark) {
        if (result != 0 || benchmark->get_frames_timed() == 0) return 1;
        benchmark->print(out, player.display.width, player.display.height, options.fps);
        if (!interrupted) return 0;
        err << "lumivera render: interrupted after " << benchmark->get_frames_timed() << " frames\n";
        return signals.exit_code();
    }
    if (!files) return 1;
    if (result == 0 && interrupted) {
        sink->end_line();
        if (to_video) {
            // An unfinished video is removed; its sound would not fit the frames anyway.
            files.reset();
            err << "lumivera render: interrupted: no video written to " << options.video << '\n';
            return signals.exit_code();
        }
        if (!files->finish()) {
            err << "lumivera render: " << files->get_failure() << '\n';
            return 1;
        }
        err << "lumivera render: interrupted: " << files->get_frames_written() << " frames written to " << options.out
            << '\n';
        return signals.exit_code();
    }
    // A failed run leaves no half-written video: the sink removes it.
    const bool finished = result == 0 && files->finish();
    if (!finished) {
        sink->end_line();
        if (result == 0) err << "lumivera render: " << files->get_failure() << '\n';
        return 1;
    }
    err << "lumivera render: " << files->get_frames_written() << " frames in "
        << (to_video ? options.video : options.out) << '\n';
    return 0;
}

}  // namespace lumivera
