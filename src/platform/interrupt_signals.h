#pragma once

#include <csignal>
#include <string>

namespace lumivera {

// The one owner of SIGINT and SIGTERM. Two things want them: a long command, which stops where
// it is safe (between chunks of a load, blocks of a soundtrack, whole frames) instead of dying
// halfway through a file, and a file being written whole (atomic_file.h), whose temporary file
// must not be left behind. One handler serves both: while a command catches the signals it only
// remembers them, and a file being written is then finished before the command stops; otherwise
// the temporary file is removed and the signal takes its usual course.

// Catches SIGINT and SIGTERM while it lives; the previous handlers come back when it goes. The
// signals are unblocked meanwhile: a command started with them blocked would otherwise never
// stop, and one that arrived before is taken at once. One at a time.
class InterruptSignals {
public:
    InterruptSignals();
    ~InterruptSignals();
    InterruptSignals(const InterruptSignals&) = delete;
    InterruptSignals& operator=(const InterruptSignals&) = delete;

    // The signal that arrived (the first, when several did), or 0.
    int received() const;
    // The exit code of a command it stopped: 128 + the signal's number, as a shell reports a
    // command the signal killed (130 for SIGINT, 143 for SIGTERM).
    int exit_code() const { return 128 + received(); }

private:
    struct sigaction previous_interrupt_ {};
    struct sigaction previous_terminate_ {};
    sigset_t previous_mask_{};
};

// While it lives, a SIGINT or SIGTERM that no InterruptSignals catches removes `path` (a
// temporary file) before the signal ends the program. One at a time.
class RemoveOnSignal {
public:
    explicit RemoveOnSignal(const std::string& path);
    ~RemoveOnSignal();
    RemoveOnSignal(const RemoveOnSignal&) = delete;
    RemoveOnSignal& operator=(const RemoveOnSignal&) = delete;

private:
    bool installed_ = false;
    struct sigaction previous_interrupt_ {};
    struct sigaction previous_terminate_ {};
};

}  // namespace lumivera
