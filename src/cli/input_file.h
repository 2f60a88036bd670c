#pragma once

#include <string>

namespace lumivera {

// Why a file the user named as input (a document, a description) cannot be read: "PATH: no such
// file", "PATH: a folder, not a regular file", "PATH: cannot open (Permission denied)"; empty
// when it can. Asked before a command starts, so that a missing file is one line naming it
// rather than what a loader makes of it (and a FIFO is never waited on).
std::string input_file_problem(const std::string& path);

}  // namespace lumivera
