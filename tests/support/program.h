#pragma once

// Runs the lumivera program as a user would, collecting its exit code and output.

#include "support/temp_files.h"

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace lumivera::test {

struct Outcome {
    int code;
    std::string out;
    std::string err;
};

// Runs `lumivera <arguments>` through the shell, with `environment` ("NAME=value ...") before
// it; stderr goes through a file in `dir`.
inline Outcome run_program(const std::string& arguments, const TempDir& dir, const std::string& environment = "")
{
    const std::string err_path = dir.file("stderr.txt");
    const std::string command = environment + " " + std::string(LUMIVERA_EXE) + " " + arguments + " 2>" + err_path;
    Outcome run{-1, {}, {}};
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
    const int status = pclose(pipe);
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const auto bytes = read_bytes(err_path);
    run.err.assign(bytes.begin(), bytes.end());
    return run;
}

// The standard output of a shell command (an X tool such as xdotool), empty when it cannot run.
inline std::string run_command(const std::string& command)
{
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
        pclose(pipe);
    }
    return output;
}

}  // namespace lumivera::test
