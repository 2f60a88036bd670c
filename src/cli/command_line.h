#pragma once

#include <string_view>

namespace lumivera {

// The lumivera command: parses the arguments, runs the command given (or, without one, the
// player) and answers its exit code.
int run_command_line(int argc, char** argv, std::string_view version);

}  // namespace lumivera
