#pragma once

#include "platform/diagnostics.h"
#include "app/entry_point.h"
#include "cli/render.h"
#include "cli/soundtrack_choice.h"
#include "platform/interrupt_signals.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace lumivera {

// The frames a render draws, once the document is loaded.
struct FrameSpan {
    std::vector<int32_t> times;  // the part's, when the render is a part
    int32_t from = 0;            // the first time of the whole span
    size_t span_frames = 0;      // frames of the whole span, before a part is cut from it
    size_t part_first = 0;       // index of the part's first frame in the span
};

// What every kind of render shares: the checks before the load, the frame times and the
// picture size once the document is loaded, the soundtrack line, and how a run that stopped
// early ends. Each kind (a PNG folder, a video, a benchmark) adds its sink and its ending.
class RenderRun {
public:
    enum class Kind { kPngFolder, kVideo, kBenchmark };

    RenderRun(const RenderOptions& options, std::ostream& err, Kind kind);

    // The checks every kind makes before anything loads: kExitDone when the render may go on.
    int check_options();
    // Loads the document and draws: `attach` sets the clock and sink for the frames (and says
    // why not with an exit code); the soundtrack line follows a sink set up. run_player's result.
    int run(const std::function<int(ApplicationC&, FrameSpan&)>& attach);

    // The render had no frame to draw: it said so, and it is done.
    bool had_nothing_to_render() const { return nothing_to_render_; }
    // The exit code of a render that did not finish, which has said why.
    static int failed(int result);
    // SIGINT or SIGTERM came before all frames were drawn.
    bool interrupted(size_t drawn) const;
    // Says that the render stopped before its first frame; the signal's exit code.
    int stopped_before_first_frame() const;

    const RenderOptions& options;
    const Diagnostics diagnostics;
    const InterruptSignals signals;
    PlayerOptions player;
    const SoundtrackChoice soundtrack;  // one for the video's sound and the spectrum's levels
    RenderPart part;                    // none unless the render is a part

private:
    std::optional<int> frame_span(const CompositionC& composition, FrameSpan& span);
    int fit_picture_size(ApplicationC& application);
    void say_soundtrack(bool has_spectrum) const;

    Kind kind_;
    bool nothing_to_render_ = false;
    size_t total_frames_ = 0;
};

}  // namespace lumivera
