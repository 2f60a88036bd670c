#pragma once

#include "app/application.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace lumivera {

// Names the player looks for beside its executable.
inline constexpr std::string_view kDocumentFileName = "pavo3_3d_.dmo";
inline constexpr std::string_view kMusicFileName = "t-101_obr09_democompo.mp3";

// The folder part of an executable's path, separator kept: the path is cut right after the
// last back or forward slash (the first character is never taken as one). Without a separator
// the whole path is kept.
std::string module_directory(std::string_view module_path);

struct PlayerOptions {
    std::filesystem::path document;
    // Empty: no soundtrack.
    std::filesystem::path music;
    DisplayOptions display;
    // Where messages go: the bare player's voice unless a command gives its own, which also
    // hears a failed load in one line naming the document instead of the player's boxes.
    Diagnostics diagnostics;
    // Called once the document is loaded, before the run (headless schedules read the loaded
    // composition). Returns 0 to go on, or the exit code the player ends with; it says why itself.
    std::function<int(ApplicationC&)> configure;
    // Asked while loading, while analysing a soundtrack that frames wait for, and before each
    // frame (ApplicationC::set_stop_check): answering true ends the player there, quietly.
    std::function<bool()> stop_requested;
};

// run_player's answer when `stop_requested` ended it before the run: a value of its own, apart
// from the exit codes a `configure` may answer with and from the bare player's -1.
inline constexpr int kPlayerStopped = -2;

// The player's whole run: turns the display, registers the plug-ins, loads the document, plays
// it and restores the display. 0 after a normal run (or one stopped on request), -1 when the
// document cannot be loaded or the device cannot be set up, what `configure` answered when it
// refused, kPlayerStopped when a stop was requested before the run began.
int run_player(const PlayerOptions& options);

}  // namespace lumivera
