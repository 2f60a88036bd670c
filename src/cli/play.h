#pragma once

#include <iosfwd>
#include <string>

namespace CLI {
class App;
}

namespace lumivera {

struct PlayOptions {
    std::string document;  // empty: the document beside the executable
    std::string music;     // empty: the soundtrack beside the document, when there is one
    std::string window;    // "WxH": a window of that size instead of full screen
    bool no_audio = false;
    std::string start;              // ticks, seconds with an `s` suffix, or a marker's name; empty: 0
    bool loop = false;              // start again at the end
    std::string renderer = "auto";  // es1, es2 or auto
    double audio_offset_ms = 0.0;   // the sound's latency: pictures are held back by it
    bool watch = false;  // `document` is a JSON description, built again whenever it or a file it names changes
};

CLI::App* add_play_command(CLI::App& app, PlayOptions& options);

// Plays a document on the screen; returns the exit code.
int run_play(const PlayOptions& options, std::ostream& err);

// The bare `lumivera`: the document and soundtrack beside the executable, in the player's own
// voice: the boxes and exit codes 0 and -1 it always had, and no word about the soundtrack.
int run_bare_player(std::ostream& err);

}  // namespace lumivera
