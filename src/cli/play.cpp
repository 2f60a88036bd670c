#include "cli/play.h"

#include "app/entry_point.h"
#include "cli/default_files.h"
#include "cli/size_argument.h"

#include <cstdlib>
#include <filesystem>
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
}  // namespace

CLI::App* add_play_command(CLI::App& app, PlayOptions& options)
{
    CLI::App* play = app.add_subcommand("play", "Play a document on the screen with its soundtrack");
    play->add_option("document", options.document, "Document to play (default: pavo3_3d_.dmo beside lumivera)");
    play->add_option("--music", options.music, "MP3 soundtrack (default: t-101_obr09_democompo.mp3 beside the document)");
    play->add_option("--window", options.window, "Play in a window of this size, WxH, instead of full screen");
    play->add_flag("--no-audio", options.no_audio, "Play silently, timed by the system clock");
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
    return run_player(player);
}

}  // namespace lumivera
