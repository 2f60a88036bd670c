#include "cli/render_files.h"

#include "app/png_folder_sink.h"
#include "app/schedule_clock.h"
#include "app/soundtrack_clip.h"
#include "app/video_file_sink.h"
#include "authoring/time_argument.h"
#include "cli/exit_codes.h"
#include "cli/render_progress.h"
#include "cli/render_run.h"
#include "platform/atomic_file.h"
#include "platform/sha256.h"
#include "timeline/composition.h"
#include "timeline/document.h"

#include <algorithm>
#include <filesystem>
#include <iomanip>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>

namespace lumivera {

namespace {
namespace fs = std::filesystem;

// Compressing PNG files: a worker per core, leaving one for drawing.
int png_workers()
{
    const int cores = int(std::thread::hardware_concurrency());
    return std::clamp(cores - 1, 1, 8);
}

// Exactly the number again when read back.
std::string exact_number(double value)
{
    std::ostringstream text;
    text << std::setprecision(17) << value;
    return text.str();
}

// The frames of a PNG folder or a video: the render's schedule as the clock, the file sink
// behind a progress line, and the ending both share.
class FileRender {
public:
    FileRender(RenderRun& run, std::ostream& err) : run_(run), err_(err) {}

    // Runs the render; `open` makes the file sink once the frames are known (nullptr: refused,
    // with the exit code in `refused`).
    using Open = std::function<std::unique_ptr<FileFrameSink>(ApplicationC&, const FrameSpan&, int& refused)>;
    int run(const Open& open, const std::string& target)
    {
        const int result = run_.run([&](ApplicationC& application, FrameSpan& span) {
            int refused = kExitDone;
            files_ = open(application, span, refused);
            if (!files_) return refused;
            sink_.emplace(*files_, span.times.size(), err_);
            clock_.emplace(std::move(span.times));
            application.set_clock(&*clock_);
            application.set_frame_sink(&*sink_);
            return int(kExitDone);
        });
        if (run_.had_nothing_to_render()) return kExitDone;
        const bool interrupted = run_.interrupted(sink_ ? sink_->get_taken() : 0);
        if (interrupted && (!sink_ || sink_->get_taken() == 0)) {
            // Stopped while loading or decoding the soundtrack: whatever was begun is dropped.
            files_.reset();
            return run_.stopped_before_first_frame();
        }
        if (!files_) return RenderRun::failed(result);
        if (result == 0 && interrupted) {
            sink_->end_line();
            return run_.options.video.empty() ? keep_interrupted_frames() : drop_interrupted_video();
        }
        // A failed run leaves no half-written video: the sink removes it.
        const bool finished = result == 0 && files_->finish();
        if (!finished) {
            sink_->end_line();
            if (result == 0) run_.diagnostics.say(files_->get_failure());
            return RenderRun::failed(result);
        }
        run_.diagnostics.say(std::to_string(files_->get_frames_written()) + " frames in " + target);
        return kExitDone;
    }

private:
    // The frames drawn are written.
    int keep_interrupted_frames()
    {
        if (!files_->finish()) {
            run_.diagnostics.say(files_->get_failure());
            return kExitUnusable;
        }
        run_.diagnostics.say("interrupted: " + std::to_string(files_->get_frames_written()) + " frames written to " +
                             run_.options.out);
        return run_.signals.exit_code();
    }

    // An unfinished video is removed; its sound would not fit the frames anyway.
    int drop_interrupted_video()
    {
        files_.reset();
        run_.diagnostics.say("interrupted: no video written to " + run_.options.video);
        return run_.signals.exit_code();
    }

    RenderRun& run_;
    std::ostream& err_;
    std::unique_ptr<FileFrameSink> files_;
    std::optional<ScheduleClock> clock_;
    std::optional<ProgressSink> sink_;
};
}  // namespace

int render_png_folder(const RenderOptions& options, std::ostream& err)
{
    RenderRun run(options, err, RenderRun::Kind::kPngFolder);
    if (const int refused = run.check_options(); refused != kExitDone) return refused;
    std::error_code error;
    if (fs::exists(options.out, error) && !fs::is_directory(options.out, error)) {
        run.diagnostics.say("--out " + options.out + " is not a folder");
        return kExitUnusable;
    }
    FileRender render(run, err);
    return render.run(
        [&](ApplicationC&, const FrameSpan&, int& refused) -> std::unique_ptr<FileFrameSink> {
            // Made only now, so that a refused render leaves nothing behind.
            std::error_code made;
            fs::create_directories(options.out, made);
            if (made || !fs::is_directory(options.out)) {
                run.diagnostics.say("cannot make the folder " + options.out + ": " + made.message());
                refused = kExitUnusable;
                return nullptr;
            }
            return std::make_unique<PngFolderSink>(options.out, png_workers(), options.png_level);
        },
        options.out);
}

int render_video(const RenderOptions& options, std::ostream& err)
{
    RenderRun run(options, err, RenderRun::Kind::kVideo);
    if (const int refused = run.check_options(); refused != kExitDone) return refused;
    if (!options.part.empty() && !parse_render_part(options.part, run.part)) {
        run.diagnostics.say("--part wants K/N with 1 <= K <= N <= " + std::to_string(kMaxRenderParts) + ", not \"" +
                            options.part + "\"");
        return kExitUsage;
    }
    // A part names its document by content, so that parts of different documents never join.
    std::string document_digest;
    if (run.part.count > 0) {
        std::string error;
        document_digest = sha256_of_file(options.document, error);
        if (document_digest.empty()) {
            run.diagnostics.say(error);
            return kExitUnusable;
        }
    }
    // Refused before the document is loaded; the writer checks again when it finishes.
    if (std::string problem; writable_target(options.video, problem).empty()) {
        run.diagnostics.say(problem);
        return kExitUnusable;
    }
    const SoundtrackChoice& soundtrack = run.soundtrack;
    const auto open = [&](ApplicationC& application, const FrameSpan& span,
                          int& refused) -> std::unique_ptr<FileFrameSink> {
        const CompositionC& composition = application.get_document()->get_composition();
        const DisplayOptions& display = run.player.display;
        VideoSettings settings{display.width, display.height, options.fps, options.crf, {}};
        const double duration = double(span.times.size()) / options.fps;
        const double start = double(span.from) / command_ticks_per_second(composition);
        if (run.part.count > 0) {
            using namespace part_tags;
            settings.tags = {
                {kDocument, document_digest},
                {kPart, std::to_string(run.part.index) + "/" + std::to_string(run.part.count)},
                {kFrames,
                 std::to_string(span.part_first) + "-" + std::to_string(span.part_first + span.times.size() - 1)},
                {kSpanFrames, std::to_string(span.span_frames)},
                {kSize, std::to_string(display.width) + "x" + std::to_string(display.height)},
                {kFps, exact_number(options.fps)},
                {kStart, exact_number(start)},
                {kSettings, "crf " + std::to_string(options.crf) + ", renderer " + options.renderer},
                {kSoundtrack, soundtrack.path().string()},
            };
        }
        refused = kExitUnusable;
        // A video without the music asked for would be a surprise.
        if (soundtrack.given_is_missing()) {
            run.diagnostics.say(soundtrack.describe());
            return nullptr;
        }
        std::unique_ptr<AudioClip> audio;
        // A part is pictures only: the whole span's sound is encoded once, when the parts are joined.
        if (!soundtrack.path().empty() && run.part.count == 0) {
            std::string error;
            audio = soundtrack_clip(soundtrack.path().string(), start, duration, error, run.player.stop_requested);
            if (!audio) {
                if (!run.player.stop_requested()) run.diagnostics.say(error);
                return nullptr;
            }
        }
        auto video = std::make_unique<VideoFileSink>();
        if (std::string error; !video->open(options.video, settings, std::move(audio), error)) {
            run.diagnostics.say(error);
            return nullptr;
        }
        return video;
    };
    FileRender render(run, err);
    return render.run(open, options.video);
}

}  // namespace lumivera
