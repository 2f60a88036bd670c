#pragma once

#include "capture/capture_plan.h"

#include <filesystem>
#include <iosfwd>
#include <span>
#include <string>

namespace lumivera {

// A batch script that is not a shell script: its first line, "#!PROGRAM capture-task", makes
// the system run `lumivera capture-task SCRIPT` (PROGRAM is lumivera's path), which reads the tasks (their argument
// vectors, as JSON) from the lines after it and runs the one the batch system's index names. No shell ever reads a path
// or an argument. Written atomically; false with one line in `error`.
bool write_task_script(const std::filesystem::path& script, const std::filesystem::path& program,
                       std::span<const CaptureTask> tasks, std::string& error);

// Runs the script's task numbered by SLURM_ARRAY_TASK_ID (Slurm's array jobs) or
// JOB_COMPLETION_INDEX (Kubernetes' indexed jobs), or its only task, in place of this process,
// its output appended to the task's log. Answers only when it cannot: the exit code, with one
// line on `err`.
int run_task_script(const std::string& script, std::ostream& err);

}  // namespace lumivera
