#include "cli/play.h"

#include "app/entry_point.h"
#include "app/player_clock.h"
#include "app/player_overlay.h"
#include "cli/default_files.h"
#include "cli/exit_codes.h"
#include "cli/input_file.h"
#include "cli/play_watch.h"
#include "cli/size_argument.h"
#include "cli/soundtrack_choice.h"
#include "authoring/time_argument.h"
#include "cli/renderer_option.h"
#include "platform/interrupt_signals.h"
#include "timeline/composition.h"
#include "timeline/document.h"

#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>

namespace lumivera {

namespace {
namespace fs = std::filesystem;

// How often --watch looks at the files' times: often enough that a saved edit shows at once.
constexpr std::chrono::milliseconds kWatchInterval{200};

// Where a rebuilt description goes on from: the playhead and what the keys had set.
struct PlayResume {
    int32_t time = 0;
    bool paused = false;
    bool overlay = false;
};

// The window is an X11 window (XWayland serves it on a Wayland desktop).
bool has_display()
{
    const char* x11 = std::getenv("DISPLAY");
    return x11 && *x11;
}

fs::path default_document()
{
    return fs::path(player_files_directory() + std::string(kDocumentFileName));
}

std::string no_display_message(const fs::path& document)
{
    return "there is no display to play on (DISPLAY is not set); to make frames without a screen: "
           "lumivera render " +
           document.string() + " --out DIR";
}

// The clock and the overlay of one run: the clock answers the window's keys (the overlay takes
// `o` and hands it the rest) and plays the soundtrack itself.
struct PlayerControls {
    std::optional<PlayerClock> clock;
    std::optional<PlayerOverlay> overlay;

    void attach(ApplicationC& application, const fs::path& music, const PlayerClock::Options& options,
                const Diagnostics& diagnostics, bool show_overlay)
    {
        clock.emplace(music, options, diagnostics);
        overlay.emplace(application.get_document()->get_composition(), *clock, diagnostics);
        application.set_clock(&*clock);
        application.set_key_listener(&*overlay);
        application.set_overlay(&*overlay);
        if (show_overlay) overlay->toggle();
    }
};
}  // namespace

CLI::App* add_play_command(CLI::App& app, PlayOptions& options)
{
    CLI::App* play = app.add_subcommand("play", "Play a document on the screen with its soundtrack");
    play->add_option("document", options.document, "Document to play (default: pavo3_3d_.dmo beside lumivera)");
    CLI::Option* music = play->add_option(
        "--music", options.music,
        "MP3 soundtrack (default: the document's name with .mp3, else t-101_obr09_democompo.mp3 beside the document)");
    play->add_option("--window", options.window, "Play in a window of this size, WxH, instead of full screen");
    music->excludes(play->add_flag("--no-audio", options.no_audio, "Play silently, timed by the system clock"));
    play->add_option("--start", options.start, "Start at this time: ticks, seconds such as 1.5s, or a marker's name");
    play->add_flag("--loop", options.loop, "Start again at the end instead of ending");
    add_renderer_option(*play, options.renderer);
    play->add_option("--audio-offset", options.audio_offset_ms,
                     "Milliseconds the sound reaches you late (display or sound system latency); pictures wait for it")
        ->check(CLI::Range(-10000.0, 10000.0));
    play->add_flag("--watch", options.watch,
                   "The document is a JSON description: build it, play it, and build it again whenever it or a "
                   "file it names changes, going on from the same time");
    return play;
}

int run_bare_player(std::ostream& err)
{
    const Diagnostics diagnostics(err);
    const fs::path document = default_document();
    PlayerOptions player;
    player.document = document;
    player.diagnostics = diagnostics;
    player.display.renderer = RendererChoice::kAuto;
    if (!has_display()) {
        diagnostics.say(no_display_message(document));
        return -1;  // the player's own failure to set up its device
    }
    // The soundtrack beside the document, or silence, without a word: the boxes say the rest.
    player.music = document.parent_path() / kMusicFileName;
    PlayerControls controls;
    player.configure = [&](ApplicationC& application) {
        controls.attach(application, player.music, {}, diagnostics, false);
        return int(kExitDone);
    };
    return run_player(player);
}

int run_play(const PlayOptions& options, std::ostream& err)
{
    const Diagnostics diagnostics(err, "play");
    const fs::path document = options.document.empty() ? default_document() : fs::path(options.document);
    PlayerOptions player;
    player.document = document;
    player.diagnostics = diagnostics;
    player.display.renderer = parse_renderer_choice(options.renderer).value_or(RendererChoice::kAuto);

    if (const std::string problem = input_file_problem(document.string()); !problem.empty()) {
        diagnostics.say(problem);
        return kExitUnusable;
    }
    if (!options.window.empty()) {
        if (!parse_size_argument(options.window, player.display.width, player.display.height)) {
            diagnostics.say("--window wants a size such as 800x480, not \"" + options.window + "\"");
            return kExitUsage;
        }
        player.display.kind = DisplayOptions::kWindowed;
    }
    if (!has_display()) {
        diagnostics.say(no_display_message(document));
        return kExitUnusable;
    }

    // A command ends on SIGINT or SIGTERM as every command does, with 128 + the signal's number
    // (SDL would otherwise take them for a click that closes the window, and end with 0). Caught
    // before SDL starts, which then leaves them to us.
    InterruptSignals signals;
    const auto signalled = [&] { return signals.received() != 0; };

    std::optional<DescriptionWatch> watch;
    if (options.watch) {
        watch.emplace(document, diagnostics);
        if (std::string problem; !watch->build(problem)) {
            diagnostics.say(problem);
            return kExitUnusable;
        }
    }

    // A description's soundtrack is the one its build put beside the document, else the one
    // beside the description: each build puts its own there, and the last one's goes with the
    // document it built.
    std::optional<SoundtrackChoice> soundtrack;
    const auto choose_soundtrack = [&] {
        if (!options.no_audio) soundtrack.emplace(watch ? watch->document() : document, options.music);
        if (soundtrack && watch && soundtrack->path().empty()) soundtrack.emplace(document, options.music);
        if (soundtrack) player.music = soundtrack->path();
    };
    choose_soundtrack();

    PlayerControls controls;
    std::optional<PlayResume> resume;
    bool running = false;
    player.configure = [&](ApplicationC& application) {
        PlayerClock::Options clock_options;
        clock_options.loop = options.loop;
        clock_options.audio_offset = options.audio_offset_ms / 1000.0;
        if (resume) {
            clock_options.start = resume->time;
            clock_options.paused = resume->paused;
        } else {
            if (!options.start.empty()) {
                const CompositionC& composition = application.get_document()->get_composition();
                if (const std::string problem =
                        resolve_time_argument("--start", options.start, composition, false, clock_options.start);
                    !problem.empty()) {
                    diagnostics.say(problem);
                    return int(kExitUsage);
                }
            }
            diagnostics.say(soundtrack
                                ? soundtrack->describe() + (soundtrack->path().empty() ? "; playing silently" : "")
                                : "no soundtrack (--no-audio); playing silently");
        }
        // Said once, here: the audio spectrum stays still without a soundtrack.
        application.set_spectrum_soundtrack(player.music, false);
        controls.attach(application, player.music, clock_options, diagnostics, resume && resume->overlay);
        running = true;
        return int(kExitDone);
    };
    // While a run plays, a change builds the description again: a good build ends the run, to
    // go on with the new document where this one was; a failed one is said, and the run goes on.
    bool rebuilt = false;
    auto looked = std::chrono::steady_clock::now();
    player.stop_requested = [&] {
        if (signalled()) return true;
        if (!watch) return false;
        const auto now = std::chrono::steady_clock::now();
        if (!running || now - looked < kWatchInterval) return false;
        looked = now;
        if (!watch->changed()) return false;
        if (std::string problem; !watch->build(problem)) {
            diagnostics.say(problem);
            // In the window the description goes without saying: the line without its name.
            const std::string named = document.string() + ": ";
            controls.overlay->set_message(problem.starts_with(named) ? problem.substr(named.size()) : problem);
            return false;
        }
        resume = PlayResume{controls.clock->now(), controls.clock->is_paused(), controls.overlay->is_visible()};
        return rebuilt = true;
    };
    int result = 0;
    do {
        if (rebuilt) choose_soundtrack();
        rebuilt = running = false;
        if (watch) player.document = watch->document();
        result = run_player(player);
    } while (rebuilt && !signalled());
    if (signalled()) {
        diagnostics.say("interrupted");
        return signals.exit_code();
    }
    return result != -1 ? result : kExitUnusable;
}

}  // namespace lumivera
