/*
 * Sets up the player for every kind of render and works out, once the document has loaded, which
 * frame times to draw and at what picture size. The constructor points the player at the document,
 * headless, and makes a received signal stop it. run installs a configure step that computes the
 * FrameSpan, fits the picture size, hands the soundtrack to the spectrum, calls the caller's
 * attach and then says which soundtrack is used. A step that refuses returns its exit code, and
 * the steps after it do not run.
 */
#include "cli/render_run.h"

#include "authoring/time_argument.h"
#include "cli/exit_codes.h"
#include "cli/input_file.h"
#include "cli/renderer_option.h"
#include "cli/size_argument.h"
#include "platform/png_file.h"
#include "plugins/spectrum/audio_spectrum.h"
#include "timeline/composition.h"
#include "timeline/device_lookup.h"
#include "timeline/document.h"

namespace lumivera {

RenderRun::RenderRun(const RenderOptions& options, std::ostream& err, Kind kind)
    : options(options), diagnostics(err, "render"), soundtrack(options.document, options.music), kind_(kind)
{
    // For the whole render: a signal stops the load, the soundtrack's decoding or the frames
    // where they are.
    player.document = options.document;
    player.diagnostics = diagnostics;
    player.stop_requested = [this] { return signals.received() != 0; };
    player.display.kind = DisplayOptions::kHeadless;
    player.display.renderer = *parse_renderer_choice(options.renderer);
}

int RenderRun::check_options()
{
    // An empty --size leaves the width at 0, which later tells fit_picture_size to take the
    // composition's own size.
    if (!options.size.empty() && !parse_size_argument(options.size, player.display.width, player.display.height)) {
        diagnostics.say("--size wants a size such as 800x480, not \"" + options.size + "\"");
        return kExitUsage;
    }
    // A document that input_file_problem objects to is unusable rather than a usage mistake:
    // kExitUnusable, where a bad --size gives kExitUsage.
    if (const std::string problem = input_file_problem(options.document); !problem.empty()) {
        diagnostics.say(problem);
        return kExitUnusable;
    }
    return kExitDone;
}

int RenderRun::run(const std::function<int(ApplicationC&, FrameSpan&)>& attach)
{
    // Runs once the document has loaded. The order matters: attach needs the span and the picture
    // size, and the soundtrack line waits until attach has accepted.
    player.configure = [&](ApplicationC& application) {
        const Document& document = *application.get_document();
        FrameSpan span;
        if (const std::optional<int> refused = frame_span(document.get_composition(), span)) return *refused;
        // Kept for interrupted; after a --part cut this is the part's frame count, not the whole
        // span's.
        total_frames_ = span.times.size();
        if (const int refused = fit_picture_size(application); refused != kExitDone) return refused;

        // The spectrum follows the soundtrack in a benchmark too: its frames cost what they do in
        // play. A --music that is not there leaves the pictures still; the video refuses it.
        const bool has_spectrum =
            find_device<AudioSpectrumC>(&document.get_device_context(), class_ids::kAudioSpectrum) != nullptr;
        // Given even when the path is empty or the document has no spectrum device.
        application.set_spectrum_soundtrack(soundtrack.path(), true);
        if (const int refused = attach(application, span); refused != kExitDone) return refused;
        // Said only after attach succeeds, so that a refusal from attach is the one line printed.
        say_soundtrack(has_spectrum);
        return int(kExitDone);
    };
    return run_player(player);
}

std::optional<int> RenderRun::frame_span(const CompositionC& composition, FrameSpan& span)
{
    // Each failed parse says its own problem through diagnostics; the caller sees only false and
    // returns kExitUsage.
    auto parse = [&](const std::string& text, const char* option, bool end_allowed, int32_t& ticks) {
        const std::string problem = resolve_time_argument(option, text, composition, end_allowed, ticks);
        if (!problem.empty()) diagnostics.say(problem);
        return problem.empty();
    };
    std::vector<int32_t>& times = span.times;
    // --at lists exact times and takes the place of --from and --to, which are then not read.
    if (!options.at.empty()) {
        for (const std::string& text : options.at) {
            int32_t ticks = 0;
            if (!parse(text, "--at", false, ticks)) return int(kExitUsage);
            times.push_back(ticks);
        }
    } else {
        // --to defaults to the composition's length, and only --to may equal that length
        // (end_allowed is true for it alone).
        int32_t to = composition.get_length();
        if (!options.from.empty() && !parse(options.from, "--from", false, span.from)) return int(kExitUsage);
        if (!options.to.empty() && !parse(options.to, "--to", true, to)) return int(kExitUsage);
        times = frame_times(span.from, to, command_ticks_per_second(composition), options.fps);
        // A span of exactly kMaxRenderFrames is treated as one cut off at the limit, and it is
        // refused.
        if (times.size() == kMaxRenderFrames) {
            diagnostics.say("more than " + std::to_string(kMaxRenderFrames) + " frames; render a shorter range");
            return int(kExitUsage);
        }
    }
    // An empty span from a range the user gave is their mistake (kExitUsage). An empty span over
    // the whole composition means the document has nothing to draw; that is recorded for
    // had_nothing_to_render.
    if (times.empty()) {
        const bool range_given = !options.from.empty() || !options.to.empty();
        if (range_given) {
            diagnostics.say("no frame between --from and --to (the composition is " +
                            std::to_string(composition.get_length()) + " ticks long)");
            return int(kExitUsage);
        }
        diagnostics.say("no frame to render: the composition is " + std::to_string(composition.get_length()) +
                        " ticks long");
        nothing_to_render_ = true;
        return int(kExitUnusable);
    }
    span.span_frames = times.size();
    // times is cut to the half-open index range from part.first to part.end of the whole span,
    // while span_frames and part_first keep the whole span's count and where the slice starts.
    // Asking for more parts than frames is refused before the cut.
    if (part.count > 0) {
        if (size_t(part.count) > span.span_frames) {
            diagnostics.say("--part " + options.part + ": only " + std::to_string(span.span_frames) +
                            " frames to split in " + std::to_string(part.count));
            return int(kExitUsage);
        }
        span.part_first = part.first(span.span_frames);
        times = std::vector<int32_t>(times.begin() + std::ptrdiff_t(span.part_first),
                                     times.begin() + std::ptrdiff_t(part.end(span.span_frames)));
    }
    // nullopt means go on; any value is the exit code to refuse with.
    return std::nullopt;
}

int RenderRun::fit_picture_size(ApplicationC& application)
{
    // A width from --size wins over the document's own size.
    if (player.display.width != 0) return kExitDone;
    const CompositionC& composition = application.get_document()->get_composition();
    const int width = composition.get_width();
    const int height = composition.get_height();
    // A document size that is zero, negative or larger than kMaxPictureSide needs --size instead.
    if (width < 1 || height < 1 || width > kMaxPictureSide || height > kMaxPictureSide) {
        diagnostics.say("the document's picture size is " + std::to_string(width) + "x" + std::to_string(height) +
                        "; give a frame size with --size");
        return kExitUnusable;
    }
    player.display.width = width;
    player.display.height = height;
    // Both the player's options and the already loaded application receive the size.
    application.set_display({DisplayOptions::kHeadless, width, height, player.display.renderer});
    return kExitDone;
}

// Which soundtrack the frames or the video use, said once the render is set to go (a refusal
// is the one line); nothing when neither has a use for one.
void RenderRun::say_soundtrack(bool has_spectrum) const
{
    const bool to_video = kind_ == Kind::kVideo;
    if (!to_video && !has_spectrum) return;
    std::string line = soundtrack.describe();
    // With no soundtrack, the line says what is lost: the sound for a video, the pulsing for a
    // spectrum, or both.
    if (soundtrack.path().empty()) {
        line += "; ";
        if (to_video)
            line += has_spectrum ? "the video has no sound and the pictures do not pulse with the music"
                                 : "the video has no sound";
        else
            line += "the pictures do not pulse with the music";
    }
    diagnostics.say(line);
}

int RenderRun::failed(int result)
{
    // What the set-up refused with, or an unusable document or device.
    return result > 0 ? result : int(kExitUnusable);
}

bool RenderRun::interrupted(size_t drawn) const
{
    // total_frames_ stays 0 until configure has computed the span, so a signal during the load
    // counts as an interruption. After that, only a signal that leaves frames undrawn counts.
    // Example: with 100 frames, 100 drawn and a signal received, it is not an interruption.
    return signals.received() != 0 && (total_frames_ == 0 || drawn < total_frames_);
}

int RenderRun::stopped_before_first_frame() const
{
    diagnostics.say("interrupted before the first frame; nothing written");
    return signals.exit_code();
}

}  // namespace lumivera
