#pragma once

#include <csignal>

namespace lumivera {

// Catches SIGINT and SIGTERM while it lives, so that a long command stops where it is safe
// (between chunks of a load, blocks of a soundtrack, whole frames) instead of dying halfway
// through a file; the previous handlers come back when it goes. The handler only sets a flag.
// The signals are unblocked meanwhile: a command started with them blocked would otherwise never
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
    sigset_t previous_mask_ {};
};

}  // namespace lumivera
