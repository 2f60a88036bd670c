#include "cli/play.h"

#include "app/entry_point.h"
#include "app/player_clock.h"
#include "app/player_overlay.h"
#include "cli/default_files.h"
#include "cli/size_argument.h"
#include "cli/time_argument.h"
#include "timeline/document.h"
#include "timeline/composition.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <system_error>

namespace lumivera {

namespace {
namespace fs = std::filesystem;

// The window is an X11 window (XWayland serves it on a Wayland desktop).
bool has_display()
{
    const char* x11 = std::getenv("DISPLAY");
    return x11 && *x11;
}
// A time argument, or the time of the marker of that name.
bool start_time(const std::string& text, const CompositionC& composition, int32_t& ticks)
{
    if (parse_time_argument(text, composition, ticks)) return true;
    for (int i = 0; i < composition.get_marker_count(); ++i) {
        const CompositionMarker* marker = composition.get_marker(i);
        if (marker && marker->name == text) {
            ticks = marker->key;
            return true;
        }
    }
    return false;
}

// "; markers: a, b" for the message of a wrong --start, or nothing without markers.
std::string marker_names(const CompositionC& composition)
{
    std::string names;
    for (int i = 0; i < composition.get_marker_count(); ++i) {
        if (const CompositionMarker* marker = composition.get_marker(i))
            names += (names.empty() ? "; markers: " : ", ") + marker->name;
    }
    return names;
}
}  // namespace

CLI::App* add_play_command(CLI::App& app, PlayOptions& options)
{
    CLI::App* play = app.add_subcommand("play", "Play a document on the screen with its soundtrack");
    play->add_option("document", options.document, "Document to play (default: pavo3_3d_.dmo beside lumivera)");
    play->add_option("--music", options.music, "MP3 soundtrack (default: t-101_obr09_democompo.mp3 beside the document)");
    play->add_option("--window", options.window, "Play in a window of this size, WxH, instead of full screen");
    play->add_flag("--no-audio", options.no_audio, "Play silently, timed by the system clock");
    play->add_option("--start", options.start, "Start at this time: ticks, seconds such as 1.5s, or a marker's name");
    play->add_flag("--loop", options.loop, "Start again at the end instead of ending");
    play->add_option("--audio-offset", options.audio_offset_ms,
                     "Milliseconds the sound reaches you late (display or sound system latency); pictures wait for it")
        ->check(CLI::Range(-10000.0, 10000.0));
    return play;
}

int run_play(const PlayOptions& options, std::ostream& err)
{
    PlayerOptions player;
    const fs::path document = options.document.empty()
        ? fs::path(executable_directory() + std::string(kDocumentFileName))
        : fs::path(options.document);
    player.document = document;

    if (!options.window.empty()) {
        if (!parse_size_argument(options.window, player.display.width, player.display.height)) {
            err << "lumivera play: --window wants a size such as 800x480, not \"" << options.window << "\"\n";
            return 1;
        }
        player.display.kind = DisplayOptions::kWindowed;
    }
    if (!has_display()) {
        err << "lumivera play: there is no display to play on (DISPLAY is not set).\n"
            << "To make frames without a screen: lumivera render " << document.string() << " --out DIR\n";
        // The player's own failure to set up its device.
        return -1;
    }

    if (!options.no_audio) {
        player.music = options.music.empty() ? document.parent_path() / kMusicFileName : fs::path(options.music);
        std::error_code missing;
        if (!options.music.empty() && !fs::exists(player.music, missing))
            err << "lumivera play: no soundtrack at " << options.music << "; playing silently\n";
    }

    // The clock answers the window's keys (the overlay takes `o` and hands it the rest); it plays
    // the soundtrack itself.
    std::optional<PlayerClock> clock;
    std::optional<PlayerOverlay> overlay;
    player.configure = [&](ApplicationC& application) {
        const CompositionC& composition = application.get_document()->get_composition();
        PlayerClock::Options controls;
        controls.loop = options.loop;
        controls.audio_offset = options.audio_offset_ms / 1000.0;
        if (!options.start.empty()) {
            if (!start_time(options.start, composition, controls.start)) {
                err << "lumivera play: --start wants ticks, seconds such as 1.5s or a marker's name, not \""
                    << options.start << "\"" << marker_names(composition) << '\n';
                return false;
            }
        }
        clock.emplace(player.music, controls);
        overlay.emplace(composition, *clock, err);
        application.set_clock(&*clock);
        application.set_key_listener(&*overlay);
        application.set_overlay(&*overlay);
        return true;
    };
    return run_player(player);
}

}  // namespace lumivera
