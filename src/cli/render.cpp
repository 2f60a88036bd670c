#include "cli/render.h"

#include "app/entry_point.h"
#include "app/png_folder_sink.h"
#include "app/schedule_clock.h"
#include "cli/size_argument.h"
#include "cli/default_files.h"
#include "cli/time_argument.h"
#include "docfile/document.h"
#include "platform/png_file.h"
#include "timeline/composition.h"

#include <filesystem>
#include <optional>
#include <ostream>

#include <unistd.h>

namespace lumivera {

namespace {
namespace fs = std::filesystem;

// More frames than this is a mistake in the arguments, not a render.
constexpr size_t kMaxFrames = 1'000'000;

// Counts the frames the folder took and says how far the render has come: a counter that
// rewrites itself on a terminal, a line every tenth of the way elsewhere.
class ProgressSink final : public FrameSink {
public:
    ProgressSink(PngFolderSink& files, size_t total, std::ostream& err)
        : files_(files), total_(total), err_(err), terminal_(isatty(STDERR_FILENO) != 0)
    {
    }

    bool take_frame(DeviceDriverC& device, size_t index, int32_t time) override
    {
        if (!files_.take_frame(device, index, time)) {
            err_ << "\nlumivera render: cannot write " << files_.get_failed_path() << ": " << files_.get_problem() << '\n';
            failed_ = true;
            return false;
        }
        report(files_.get_frames_written());
        return true;
    }

    bool failed() const { return failed_; }

private:
    void report(size_t done)
    {
        if (total_ < 20) return;
        if (terminal_) {
            if (done % 10 == 0 || done == total_)
                err_ << "\rrendered " << done << " of " << total_ << " frames" << (done == total_ ? "\n" : "")
                     << std::flush;
        } else if (done * 10 / total_ != (done - 1) * 10 / total_) {
            err_ << "rendered " << done << " of " << total_ << " frames\n";
        }
    }

    PngFolderSink& files_;
    size_t total_;
    std::ostream& err_;
    bool terminal_;
    bool failed_ = false;
};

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
    CLI::App* render = app.add_subcommand("render", "Render frames of a document to PNG files, without a screen");
    render->add_option("document", options.document, "Document to render")->required();
    render->add_option("--out", options.out, "Folder for frame_NNNNNN.png")->required();
    render->add_option("--size", options.size, "Frame size WxH (default: the composition's picture size)");
    render->add_option("--fps", options.fps, "Frames per second of demo time (default 30)")
        ->check(CLI::Range(0.001, 1000.0));
    render->add_option("--from", options.from, "First time: ticks, or seconds with an s suffix (default 0)");
    render->add_option("--to", options.to, "End time, not rendered (default: the composition's length)");
    render->add_option("--at", options.at, "Render exactly these times instead (repeatable)");
    render->add_option("--music", options.music,
                       "MP3 soundtrack whose levels drive the audio spectrum (default: the one beside the document)");
    return render;
}

int run_render(const RenderOptions& options, std::ostream& err)
{
    PlayerOptions player;
    player.document = options.document;
    player.display.kind = DisplayOptions::kHeadless;
    if (!options.size.empty() && !parse_size_argument(options.size, player.display.width, player.display.height)) {
        err << "lumivera render: --size wants a size such as 800x480, not \"" << options.size << "\"\n";
        return 1;
    }
    std::error_code error;
    fs::create_directories(options.out, error);
    if (error || !fs::is_directory(options.out)) {
        err << "lumivera render: cannot make the folder " << options.out << ": " << error.message() << '\n';
        return 1;
    }

    PngFolderSink files(options.out);
    std::optional<ScheduleClock> clock;
    std::optional<ProgressSink> sink;
    bool nothing_to_render = false;
    player.configure = [&](ApplicationC& application) {
        const CompositionC& composition = application.get_document()->get_composition();
        auto parse = [&](const std::string& text, const char* what, int32_t& ticks) {
            if (parse_time_argument(text, composition, ticks)) return true;
            err << "lumivera render: " << what << " wants ticks or seconds such as 1.5s, not \"" << text << "\"\n";
            return false;
        };

        std::vector<int32_t> times;
        if (!options.at.empty()) {
            for (const std::string& text : options.at) {
                int32_t ticks = 0;
                if (!parse(text, "--at", ticks)) return false;
                times.push_back(ticks);
            }
        } else {
            int32_t from = 0;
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
        if (player.display.width == 0) {
            int width = composition.get_width();
            int height = composition.get_height();
            if (width < 1 || height < 1 || width > kMaxPictureSide || height > kMaxPictureSide) {
                err << "lumivera render: the document's picture size is " << width << "x" << height
                    << "; give a frame size with --size\n";
                return false;
            }
            application.set_display({DisplayOptions::kHeadless, width, height});
        }
        sink.emplace(files, times.size(), err);
        clock.emplace(std::move(times));
        application.set_spectrum_soundtrack(find_soundtrack(options.document, options.music), true);
        application.set_clock(&*clock);
        application.set_frame_sink(&*sink);
        return true;
    };

    const int result = run_player(player);
    if (nothing_to_render) return 0;
    if (result != 0) return 1;
    if (sink && sink->failed()) return 1;
    if (sink) err << "lumivera render: " << files.get_frames_written() << " frames in " << options.out << '\n';
    return 0;
}

}  // namespace lumivera
