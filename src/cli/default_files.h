#pragma once

#include <string>

namespace lumivera {

// The folder of the running program, with its separator ("./" when it cannot be found); the
// player's document and soundtrack lie there.
std::string executable_directory();

}  // namespace lumivera
