/*
 * Runs the capture through Slurm: one array job holds every part task of every unfinished
 * document, and one join job per document depends on that document's tasks. Both kinds of job run
 * task scripts made by write_task_script, and their ids come from sbatch --parsable. With `wait`,
 * squeue is polled until no job is held, and progress is counted from the part and record files on
 * disk. Afterwards each unfinished document is explained from what it left behind: a missing part
 * file, or else its join, each with scontrol's state and the best log there is.
 */
#include "capture/slurm_capture.h"

#include "platform/diagnostics.h"
#include "capture/child_process.h"
#include "capture/task_script.h"

#include <sys/vfs.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <system_error>
#include <thread>

namespace lumivera {

namespace {

namespace fs = std::filesystem;

constexpr long kTmpfsMagic = 0x01021994;
constexpr long kRamfsMagic = 0x858458f6;
// squeue failing this many polls in a row: the controller is gone.
constexpr int kMaxQueueFailures = 30;

// Where a document's tasks went: the array task of each part, and its join job.
struct Submitted {
    // Positions in the array job, in part order, so part k of the document is array task
    // part_tasks[k - 1].
    std::vector<size_t> part_tasks;
    std::string join_job;
};

// The job id sbatch --parsable printed ("123" or "123;cluster"); empty when it failed.
std::string submit(std::vector<std::string> argv, const SlurmSubmission& submission, const fs::path& script,
                   std::string& error)
{
    if (!submission.partition.empty()) argv.push_back("--partition=" + submission.partition);
    argv.insert(argv.end(), submission.sbatch_args.begin(), submission.sbatch_args.end());
    argv.push_back(script.string());
    const ChildResult result = run_child(argv, {}, true);
    std::string id;
    // Only the leading digits are kept, so "123;cluster" gives "123".
    for (const char c : result.output) {
        if (c < '0' || c > '9') break;
        id += c;
    }
    // 127 is the code run_child gives when sbatch could not be started at all.
    if (result.code != 0 || id.empty())
        error = result.code == 127 ? "cannot run sbatch: is Slurm's client installed here?"
                                   : "sbatch refused the job (exit " + std::to_string(result.code) + ")";
    return result.code == 0 ? id : std::string();
}

// Jobs, and array tasks, that Slurm still holds, by id ("123_4"); false when squeue fails.
bool queued_jobs(const std::vector<std::string>& ids, std::set<std::string>& queued)
{
    std::string list;
    // The ids joined by commas: {"123", "124"} gives "123,124".
    for (const std::string& id : ids) list += (list.empty() ? "" : ",") + id;
    const ChildResult result =
        run_child(std::vector<std::string>{"squeue", "-h", "-r", "-o", "%i", "-j", list}, {}, true, true);
    queued.clear();
    // Jobs that ended long enough ago are unknown to the controller: squeue says so and fails.
    if (result.code != 0) return result.output.find("Invalid job id") != std::string::npos;
    std::istringstream lines(result.output);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line[0] >= '0' && line[0] <= '9') queued.insert(line);
    return true;
}

// The job's state as the controller remembers it ("FAILED", "CANCELLED"), or empty.
std::string job_state(const std::string& id)
{
    const ChildResult result =
        run_child(std::vector<std::string>{"scontrol", "-o", "show", "job", id}, "/dev/null", true);
    // With -o the job is one line of Key=Value fields; the state runs from after "JobState=" (9
    // characters, hence the 9) to the next blank or newline.
    const size_t at = result.output.find("JobState=");
    if (at == std::string::npos) return {};
    const size_t end = result.output.find_first_of(" \n", at);
    return result.output.substr(at + 9, end == std::string::npos ? std::string::npos : end - at - 9);
}

// A folder on a memory file system is local to each machine.
bool plainly_local(const fs::path& folder)
{
    struct statfs facts {};
    // A folder that statfs cannot examine is not counted as local.
    if (::statfs(folder.c_str(), &facts) != 0) return false;
    return long(facts.f_type) == kTmpfsMagic || long(facts.f_type) == kRamfsMagic;
}

size_t cluster_nodes()
{
    // The set folds repeated node names, so each node counts once; when sinfo fails, the count is
    // 0.
    const ChildResult result = run_child(std::vector<std::string>{"sinfo", "-h", "-N", "-o", "%N"}, "/dev/null", true);
    std::set<std::string> nodes;
    std::istringstream lines(result.output);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) nodes.insert(line);
    return nodes.size();
}

size_t parts_done(const DocumentPlan& plan)
{
    std::error_code failed;
    // Once the record exists, every part counts as done, whatever part files are left.
    if (fs::exists(plan.record(), failed)) return size_t(plan.parts);
    size_t done = 0;
    for (int k = 1; k <= plan.parts; ++k) done += fs::exists(plan.part(k), failed) ? 1 : 0;
    return done;
}

}  // namespace

int capture_on_slurm(const std::vector<DocumentPlan>& all, const CaptureSettings& settings,
                     const SlurmSubmission& submission, std::ostream& out, std::ostream& err)
{
    const Diagnostics diagnostics(err, "capture");
    std::vector<DocumentPlan> plans;
    for (const DocumentPlan& plan : all) {
        // Complete documents are reported and left out, so the jobs hold only unfinished ones and
        // the indices below count only those.
        if (capture_is_complete(plan, settings))
            diagnostics.say(plan.name + ": already captured in " + plan.out.string());
        else
            plans.push_back(plan);
    }
    // Nothing to do: success, and sbatch is never called.
    if (plans.empty()) return 0;
    // Refused only when the folder is in memory and the cluster has more than one node; a one-node
    // cluster can use it.
    if (plainly_local(settings.out) && cluster_nodes() > 1) {
        diagnostics.say("--out " + settings.out.string() +
                        " is in memory on this machine only; the cluster's nodes need a folder they all share");
        return 1;
    }
    std::error_code failed;
    std::vector<CaptureTask> part_tasks;
    std::vector<Submitted> submitted(plans.size());
    for (size_t d = 0; d < plans.size(); ++d) {
        const DocumentPlan& plan = plans[d];
        fs::create_directories(plan.work(), failed);
        if (failed) {
            diagnostics.say("cannot make " + plan.work().string() + ": " + failed.message());
            return 1;
        }
        // Removed so that a finish log left by an earlier run is not read at report time as this
        // run's join log.
        fs::remove(plan.finish_log(), failed);
        for (int k = 1; k <= plan.parts; ++k) {
            // The position is taken before the push, so it equals the array index this task gets.
            submitted[d].part_tasks.push_back(part_tasks.size());
            part_tasks.push_back(part_task(plan, settings, k));
            // A part left by an earlier run must not pass for one of this run.
            fs::remove(plan.part(k), failed);
            fs::remove(part_tasks.back().log, failed);
        }
    }
    std::string error;
    const fs::path jobs = settings.out / ".capture";
    // The process id in the name keeps two submissions from the same folder from writing the same
    // script.
    const fs::path parts_script = jobs / ("parts-" + std::to_string(::getpid()) + ".job");
    if (!write_task_script(parts_script, own_executable(), part_tasks, error)) {
        diagnostics.say(error);
        return 1;
    }
    const std::string parts_job =
        submit({"sbatch", "--parsable", "--job-name=lumivera-capture-parts",
                "--array=0-" + std::to_string(part_tasks.size() - 1), "--chdir=" + jobs.string(),
                "--output=" + (jobs / "slurm-%A_%a.out").string()},
               submission, parts_script, error);
    if (parts_job.empty()) {
        diagnostics.say(error);
        return 1;
    }
    std::vector<std::string> all_jobs = {parts_job};
    for (size_t d = 0; d < plans.size(); ++d) {
        const DocumentPlan& plan = plans[d];
        const CaptureTask finish = finish_task(plan, settings);
        const fs::path script = plan.work() / "finish.job";
        if (!write_task_script(script, own_executable(), std::span(&finish, 1), error)) {
            diagnostics.say(error);
            return 1;
        }
        std::string dependency = "--dependency=afterok";
        // For a document whose parts are tasks 3 and 4 of job 123 this builds
        // --dependency=afterok:123_3:123_4; --kill-on-invalid-dep=yes has Slurm cancel the join
        // once a part fails.
        for (const size_t task : submitted[d].part_tasks) dependency += ":" + parts_job + "_" + std::to_string(task);
        submitted[d].join_job =
            submit({"sbatch", "--parsable", "--job-name=lumivera-capture-join", dependency, "--kill-on-invalid-dep=yes",
                    "--chdir=" + plan.work().string(), "--output=" + (plan.work() / "slurm-%j.out").string()},
                   submission, script, error);
        if (submitted[d].join_job.empty()) {
            diagnostics.say(plan.name + ": " + error);
            return 1;
        }
        all_jobs.push_back(submitted[d].join_job);
    }
    std::string list;
    for (const std::string& id : all_jobs) list += (list.empty() ? "" : ",") + id;
    out << "parts: job " << parts_job << " (" << part_tasks.size() << " tasks)\n";
    for (size_t d = 0; d < plans.size(); ++d) out << plans[d].name << ": join job " << submitted[d].join_job << "\n";
    out << "watch them with: squeue -j " << list << "\n" << std::flush;
    // Without `wait`, the printed ids are the whole result.
    if (!submission.wait) return 0;

    // Polled, not held by sbatch --wait: the progress shows, and nothing needs the accounting database.
    const bool terminal = isatty(STDERR_FILENO) != 0;
    std::string last_progress;
    int queue_failures = 0;
    std::set<std::string> queued;
    for (;;) {
        const bool known = queued_jobs(all_jobs, queued);
        // Counts failed polls in a row; any answer resets the count to 0.
        queue_failures = known ? 0 : queue_failures + 1;
        if (queue_failures >= kMaxQueueFailures) {
            diagnostics.say("squeue fails again and again; is the controller running? The jobs are " + list);
            return 1;
        }
        size_t parts = 0;
        size_t documents = 0;
        for (const DocumentPlan& plan : plans) {
            parts += parts_done(plan);
            documents += fs::exists(plan.record(), failed) ? 1 : 0;
        }
        const std::string progress = std::to_string(parts) + " of " + std::to_string(part_tasks.size()) + " parts, " +
                                     std::to_string(documents) + " of " + std::to_string(plans.size()) +
                                     " documents done";
        // Printed only when the counts change, so a log that is not a terminal gets one line per
        // change, not one per poll.
        if (progress != last_progress) {
            err << (terminal ? "\r" : "") << "lumivera capture: " << progress << (terminal ? "\x1b[K" : "\n")
                << std::flush;
            last_progress = progress;
        }
        // The wait ends only on an answer with nothing queued; a failed poll always waits and
        // polls again.
        if (known && queued.empty()) break;
        std::this_thread::sleep_for(std::chrono::duration<double>(submission.poll_seconds));
    }
    if (terminal) err << '\n';

    size_t captured = 0;
    for (size_t d = 0; d < plans.size(); ++d) {
        const DocumentPlan& plan = plans[d];
        // Success is judged from the files on disk, not from Slurm's states.
        if (capture_is_complete(plan, settings)) {
            ++captured;
            continue;
        }
        bool part_failed = false;
        for (int k = 1; k <= plan.parts; ++k) {
            // Part files left by earlier runs were removed at submission, so a part file found
            // here was written by this run.
            if (fs::exists(plan.part(k), failed)) continue;
            part_failed = true;
            // part_tasks is in part order, so part k sits at position k - 1.
            const std::string task = std::to_string(submitted[d].part_tasks[size_t(k - 1)]);
            const std::string id = parts_job + "_" + task;
            const std::string state = job_state(id);
            // A task that never started its render (no lumivera on the node) has only Slurm's log.
            const fs::path log = fs::exists(plan.part_log(k), failed)
                                     ? plan.part_log(k)
                                     : jobs / ("slurm-" + parts_job + "_" + task + ".out");
            diagnostics.say(plan.name + ": part " + std::to_string(k) + "/" + std::to_string(plan.parts) +
                            " failed (job " + id + (state.empty() ? "" : ", " + state) + "), log " + log.string());
        }
        // The join is blamed only when every part file exists.
        if (!part_failed) {
            const std::string state = job_state(submitted[d].join_job);
            const fs::path log = fs::exists(plan.finish_log(), failed)
                                     ? plan.finish_log()
                                     : plan.work() / ("slurm-" + submitted[d].join_job + ".out");
            diagnostics.say(plan.name + ": the join failed (job " + submitted[d].join_job +
                            (state.empty() ? "" : ", " + state) + "), log " + log.string());
        }
    }
    diagnostics.say(std::to_string(captured) + " of " + std::to_string(plans.size()) + " documents captured in " +
                    settings.out.string());
    return captured == plans.size() ? 0 : 1;
}

}  // namespace lumivera
