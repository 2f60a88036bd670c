#include "cli/render.h"

#include "app/entry_point.h"
#include "cli/size_argument.h"
#include "cli/time_argument.h"
#include "docfile/document.h"
#include "gldevice/gl_device_driver.h"
#include "platform/png_file.h"
#include "timeline/composition.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <ostream>

#include <unistd.h>

namespace lumivera {

namespace {
namespace fs = std::filesystem;

// More frames than this is a mistake in the arguments, not a render.
constexpr size_t kMaxFrames = 1'000'000;

std::string frame_path(const fs::path& dir, size_t index)
{
    char name[32];
    std::snprintf(name, sizeof name, "frame_%06zu.png", index);
    return (dir / name).string();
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
    CLI::App* render = app.add_subcommand("render", "Render frames of a document to PNG files, without a screen");
    render->add_option("document", options.document, "Document to render")->required();
    render->add_option("--out", options.out, "Folder for frame_NNNNNN.png")->required();
    render->add_option("--size", options.size, "Frame size WxH (default: the composition's picture size)");
    render->add_option("--fps", options.fps, "Frames per second of demo time (default 30)")
        ->check(CLI::Range(0.001, 1000.0));
    render->add_option("--from", options.from, "First time: ticks, or seconds with an s suffix (default 0)");
    render->add_option("--to", options.to, "End time, not rendered (default: the composition's length)");
    render->add_option("--at", options.at, "Render exactly these times instead (repeatable)");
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

    // A counter that rewrites itself on a terminal, and a line every tenth of the way elsewhere.
    const bool terminal = isatty(STDERR_FILENO) != 0;
    auto report_progress = [&](size_t done, size_t all) {
        if (all < 20) return;
        if (terminal) {
            if (done % 10 == 0 || done == all)
                err << "\rrendered " << done << " of " << all << " frames" << (done == all ? "\n" : "") << std::flush;
        } else if (done * 10 / all != (done - 1) * 10 / all) {
            err << "rendered " << done << " of " << all << " frames\n";
        }
    };
    size_t written = 0;
    size_t total = 0;
    bool write_failed = false;
    bool nothing_to_render = false;
    std::vector<uint8_t> rgba;  // one frame, reused
    player.configure = [&](ApplicationC& application) {
        const CompositionC& composition = application.get_document()->get_composition();
        auto parse = [&](const std::string& text, const char* what, int32_t& ticks) {
            if (parse_time_argument(text, composition, ticks)) return true;
            err << "lumivera render: " << what << " wants ticks or seconds such as 1.5s, not \"" << text << "\"\n";
            return false;
        };

        FrameSchedule schedule;
        if (!options.at.empty()) {
            for (const std::string& text : options.at) {
                int32_t ticks = 0;
                if (!parse(text, "--at", ticks)) return false;
                schedule.times.push_back(ticks);
            }
        } else {
            int32_t from = 0;
            int32_t to = composition.get_length();
            if (!options.from.empty() && !parse(options.from, "--from", from)) return false;
            if (!options.to.empty() && !parse(options.to, "--to", to)) return false;
            schedule.times = frame_times(from, to, command_ticks_per_second(composition), options.fps);
            if (schedule.times.size() == kMaxFrames) {
                err << "lumivera render: more than " << kMaxFrames << " frames; render a shorter range\n";
                return false;
            }
        }
        if (schedule.times.empty()) {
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
        total = schedule.times.size();

        schedule.on_frame = [&](size_t index, int32_t, GlDeviceDriver& device) {
            int width = 0;
            int height = 0;
            std::string problem = "the frame could not be read back";
            const std::string path = frame_path(options.out, index);
            if (!device.read_pixels(rgba, width, height)
                || !write_png_file(path, width, height, 32, rgba, RowOrder::kTopFirst, problem)) {
                err << "\nlumivera render: cannot write " << path << ": " << problem << '\n';
                write_failed = true;
                return false;
            }
            ++written;
            report_progress(written, total);
            return true;
        };
        application.set_schedule(std::move(schedule));
        return true;
    };

    const int result = run_player(player);
    if (nothing_to_render) return 0;
    if (result != 0) return 1;
    if (write_failed) return 1;
    if (total > 0) err << "lumivera render: " << written << " frames in " << options.out << '\n';
    return 0;
}

}  // namespace lumivera
