#pragma once

#include <string>

namespace lumivera {

// The folder of the running program, with its separator ("./" when it cannot be found); the
// player's document and soundtrack lie there.
std::string executable_directory();

// Where the player's own document and soundtrack are, with its separator: beside the executable
// (a build), else where an installed lumivera keeps them, PREFIX/share/lumivera/ for
// PREFIX/bin/lumivera; the executable's folder when neither has the document.
std::string player_files_directory();

}  // namespace lumivera
