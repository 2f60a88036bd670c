#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lumivera {

// The lumivera command: parses the arguments, runs the command given (or, without one, the
// player) and answers its exit code.
int run_command_line(int argc, char** argv, std::string_view version);

// One command and the names of its options ("--out", "-o"); the command "" is lumivera itself.
struct CommandOptions {
    std::string command;
    std::vector<std::string> options;
};

// Every command and option the command line knows, asked of the parser itself, so that what
// documents the command line (the manual page, the shell completion) can be checked against it.
std::vector<CommandOptions> command_line_options();

}  // namespace lumivera
