#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace lumivera {

// How a child program ended: its exit code, 128 + the signal that ended it, or 127 when it could
// not be started.
struct ChildResult {
    int code = 127;
    std::string output;  // what it wrote to its standard output, when asked for
};

// Runs argv[0] (a path, or a name looked up in PATH) with exactly these arguments: no shell sees
// them, so a path with spaces or quotes stays one argument. `log` non-empty: the child's standard
// output and error are appended to that file; `keep_output`: its standard output is returned
// instead (its errors go to `log`, or to ours; with `keep_errors` they are returned with it).
ChildResult run_child(std::span<const std::string> argv, const std::filesystem::path& log = {},
                      bool keep_output = false, bool keep_errors = false);

// This program's own executable, for running its commands as children.
std::filesystem::path own_executable();

}  // namespace lumivera
