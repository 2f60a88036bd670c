#pragma once

#include "capture/capture_plan.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace lumivera {

struct SlurmSubmission {
    std::string partition;                 // empty: the cluster's default
    std::vector<std::string> sbatch_args;  // given to every sbatch, word for word
    bool wait = false;
    double poll_seconds = 2.0;
};

// Submits the documents to Slurm: one array job with a task per document part, and per document a
// join job that runs once that document's parts succeeded (and is dropped if one fails). Prints
// the job ids and the command that shows them to `out`. With `wait`, follows them through squeue
// and scontrol (no accounting database is needed) with a progress line, and exits 0 when every
// document is captured, 1 naming each failed document or task and its log.
int capture_on_slurm(const std::vector<DocumentPlan>& plans, const CaptureSettings& settings,
                     const SlurmSubmission& submission, std::ostream& out, std::ostream& err);

}  // namespace lumivera
