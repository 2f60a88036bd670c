#pragma once

namespace lumivera {

// What every command exits with; the README has the same table. A signal that stops a command
// gives 128 + its number (InterruptSignals::exit_code). The bare player keeps its own 0 and -1.
enum ExitCode : int {
    kExitDone = 0,
    // A document, description or asset that cannot be used (missing, unreadable, broken), a file
    // that cannot be written, or no screen or graphics device to play on; for `check`, warnings.
    kExitUnusable = 1,
    // The command line itself is wrong: an unknown or missing option, flags that do not go
    // together, a value that is not one (a size, a time, a time past the demo's end, a class
    // name `classes` does not know).
    kExitUsage = 2,
};

}  // namespace lumivera
