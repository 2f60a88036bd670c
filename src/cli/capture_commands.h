#pragma once

#include "capture/capture_finish.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace lumivera {

struct CaptureOptions {
    std::vector<std::string> documents;
    std::string out;
    int parts = 1;
    std::string size;
    std::string fps;
    bool slurm = false;
    std::string partition;
    std::string sbatch_args;  // split as a shell would split words, and never given to one
    bool wait = false;
    double poll_seconds = 2.0;
};

// `capture DOC... --out DIR`: each document's video with its sound, thumbnail and record, here or
// on Slurm; with the two commands its tasks run (`capture-task`, `capture-finish`), which are
// not for people and not listed.
class CaptureCommands {
public:
    explicit CaptureCommands(CLI::App& app);
    CaptureCommands(const CaptureCommands&) = delete;
    CaptureCommands& operator=(const CaptureCommands&) = delete;

    bool parsed() const;
    int run(std::ostream& out, std::ostream& err) const;

private:
    CaptureOptions capture_options_;
    CaptureFinishOptions finish_options_;
    std::string script_;
    CLI::App* capture_;
    CLI::App* task_;
    CLI::App* finish_;
};

// Runs `capture` with these options.
int run_capture(const CaptureOptions& options, std::ostream& out, std::ostream& err);

}  // namespace lumivera
