#pragma once

// Runs the lumivera program as a user would, collecting its exit code and output.

#include "support/temp_files.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

extern char** environ;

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

// Starts `lumivera <arguments>` with its standard error going to `err_path`; the signals in
// `blocked` stay pending until the program unblocks them.
inline pid_t start_program(const std::vector<std::string>& arguments, const std::string& err_path,
                           const std::vector<int>& blocked = {})
{
    std::vector<std::string> words{LUMIVERA_EXE};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t mask;
    sigemptyset(&mask);
    for (int signal_number : blocked) sigaddset(&mask, signal_number);
    posix_spawnattr_setsigmask(&attributes, &mask);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ) != 0) pid = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Waits for a program started with start_program: its wait status and what it wrote to
// `err_path`.
struct Finished {
    int status = 0;
    std::string err;
};
inline Finished wait_for_program(pid_t pid, const std::string& err_path)
{
    Finished finished;
    if (waitpid(pid, &finished.status, 0) != pid) finished.status = -1;
    const std::vector<uint8_t> bytes = read_bytes(err_path);
    finished.err.assign(bytes.begin(), bytes.end());
    return finished;
}

}  // namespace lumivera::test
