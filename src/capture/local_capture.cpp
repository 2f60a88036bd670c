/*
 * Captures each planned document on this machine, one after another, by running child processes. A
 * document that capture_is_complete already accepts is reported and counted, and no child runs for
 * it. For any other document, its work folder is made, then each part's task runs as a child with
 * its own log, then the finish task runs. A document stops at its first child that exits non-zero,
 * and that failure is kept to report after the loop. On a terminal, progress is one line that
 * keeps being rewritten; any other message first ends that line.
 */
#include "capture/local_capture.h"

#include "platform/diagnostics.h"
#include "capture/child_process.h"

#include <unistd.h>

#include <ostream>
#include <system_error>

namespace lumivera {

namespace fs = std::filesystem;

int capture_here(const std::vector<DocumentPlan>& plans, const CaptureSettings& settings, std::ostream& err)
{
    const Diagnostics diagnostics(err, "capture");
    // On a terminal each progress text starts back at column 0 and then clears the rest of the
    // line, so it overwrites the previous one; otherwise each progress text is its own line.
    const bool terminal = isatty(STDERR_FILENO) != 0;
    bool line_open = false;
    const auto progress = [&](const std::string& text) {
        err << (terminal ? "\r" : "") << "lumivera capture: " << text << (terminal ? "\x1b[K" : "\n") << std::flush;
        // Records that the cursor was left after a progress text, so the next message, or the end,
        // must first write a newline.
        line_open = terminal;
    };
    const auto say = [&](const std::string& text) {
        if (line_open) err << '\n';
        line_open = false;
        diagnostics.say(text);
    };
    std::vector<std::string> failures;
    size_t captured = 0;
    for (size_t i = 0; i < plans.size(); ++i) {
        const DocumentPlan& plan = plans[i];
        const std::string which =
            plan.name + " (" + std::to_string(i + 1) + " of " + std::to_string(plans.size()) + ")";
        if (capture_is_complete(plan, settings)) {
            say(plan.name + ": already captured in " + plan.out.string());
            ++captured;
            continue;
        }
        std::error_code failed;
        fs::create_directories(plan.work(), failed);
        if (failed) {
            failures.push_back(plan.name + ": cannot make " + plan.work().string() + ": " + failed.message());
            continue;
        }
        std::string failure;
        // The loop stops at the first part that fails, so later parts never run and the join below
        // is skipped.
        for (int k = 1; k <= plan.parts && failure.empty(); ++k) {
            progress(which + ": rendering part " + std::to_string(k) + " of " + std::to_string(plan.parts));
            const CaptureTask task = part_task(plan, settings, k);
            // run_child appends to the log, so the old log is removed first and holds only this
            // run's output.
            fs::remove(task.log, failed);
            if (const int code = run_child(task.argv, task.log).code; code != 0)
                failure = plan.name + ": part " + std::to_string(k) + "/" + std::to_string(plan.parts) +
                          " failed (exit " + std::to_string(code) + "), log " + task.log.string();
        }
        if (failure.empty()) {
            progress(which + ": joining, thumbnail and record");
            const CaptureTask task = finish_task(plan, settings);
            fs::remove(task.log, failed);
            if (const int code = run_child(task.argv, task.log).code; code != 0)
                failure = plan.name + ": the join failed (exit " + std::to_string(code) + "), log " + task.log.string();
        }
        if (failure.empty())
            ++captured;
        else
            failures.push_back(failure);
    }
    if (line_open) err << '\n';
    for (const std::string& failure : failures) diagnostics.say(failure);
    diagnostics.say(std::to_string(captured) + " of " + std::to_string(plans.size()) + " documents captured in " +
                    settings.out.string());
    return failures.empty() ? 0 : 1;
}

}  // namespace lumivera
