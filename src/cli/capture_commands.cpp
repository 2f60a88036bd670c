/*
 * Registers capture and its two task commands, capture-task and capture-finish, and runs whichever
 * was parsed. The task commands and --poll-seconds get an empty group, which keeps them out of
 * --help. run_capture checks the size text and the sbatch words, makes the output folder absolute
 * and creates it, and plans every document. It then captures here or submits to Slurm. Bad
 * arguments exit with 2; a folder that cannot be made exits with 1.
 */
#include "cli/capture_commands.h"

#include "platform/diagnostics.h"
#include "capture/capture_plan.h"
#include "capture/local_capture.h"
#include "capture/shell_words.h"
#include "capture/slurm_capture.h"
#include "capture/task_script.h"

#include <CLI/CLI.hpp>

#include <filesystem>
#include <ostream>

namespace lumivera {

namespace {

namespace fs = std::filesystem;

// The upper bound on --parts, for both capture and capture-finish.
constexpr int kMaxParts = 10000;

// WxH, each side one to five digits (render checks the sizes themselves).
bool is_size(const std::string& text)
{
    // Only the first x splits the text. "800x480" checks digits(0,3) and digits(4,7), and both
    // pass. "80x4x1" fails because its second side, "4x1", holds an x.
    const size_t cross = text.find('x');
    const auto digits = [&](size_t from, size_t to) {
        // Rejects an empty side and any side longer than five digits, so "x480" and "123456x1"
        // both fail.
        if (to <= from || to - from > 5) return false;
        for (size_t i = from; i < to; ++i)
            if (text[i] < '0' || text[i] > '9') return false;
        return true;
    };
    return cross != std::string::npos && digits(0, cross) && digits(cross + 1, text.size());
}

void add_render_settings(CLI::App& command, std::string& size, std::string& fps)
{
    command.add_option("--size", size, "Frame size WxH (default: each document's picture size)");
    // --fps stays text for the later commands, yet CLI::Range still requires it to read as a
    // number from 0.001 to 1000.
    command.add_option("--fps", fps, "Frames per second (default 30)")->check(CLI::Range(0.001, 1000.0));
}

}  // namespace

CaptureCommands::CaptureCommands(CLI::App& app)
{
    CaptureOptions& options = capture_options_;
    capture_ = app.add_subcommand(
        "capture",
        "Capture documents to DIR/NAME.mp4 (with sound), NAME.png (a thumbnail) and NAME.json (what the "
        "demo holds), here or on a Slurm cluster");
    capture_->add_option("documents", options.documents, "Documents to capture")->required();
    capture_->add_option("--out", options.out, "Folder for the files (on a cluster: a folder every node shares)")
        ->required();
    capture_->add_option("--parts", options.parts, "Render each document in this many parts (on Slurm: in parallel)")
        ->check(CLI::Range(1, kMaxParts));
    add_render_settings(*capture_, options.size, options.fps);
    // The Slurm-only options below need --slurm, so giving one without it is a parse error.
    CLI::Option* slurm = capture_->add_flag("--slurm", options.slurm, "Submit the work to Slurm with sbatch");
    capture_->add_option("--partition", options.partition, "Slurm partition for the jobs")->needs(slurm);
    capture_
        ->add_option("--sbatch-args", options.sbatch_args,
                     "More sbatch options for every job, split into words as a shell would (quotes work; nothing "
                     "is expanded)")
        ->needs(slurm);
    capture_->add_flag("--wait", options.wait, "Wait for the jobs, showing progress; exit 1 if any document failed")
        ->needs(slurm);
    capture_->add_option("--poll-seconds", options.poll_seconds, "How often --wait asks Slurm")
        ->check(CLI::Range(0.1, 3600.0))
        ->group("");

    task_ = app.add_subcommand("capture-task", "Run a task of a capture's batch script");
    task_->add_option("script", script_)->required();
    task_->group("");

    finish_ = app.add_subcommand("capture-finish", "Join a captured document's parts, thumbnail and record");
    finish_->add_option("document", finish_options_.document)->required();
    finish_->add_option("--out", finish_options_.out)->required();
    finish_->add_option("--parts", finish_options_.parts)->check(CLI::Range(1, kMaxParts));
    add_render_settings(*finish_, finish_options_.size, finish_options_.fps);
    finish_->group("");
}

bool CaptureCommands::parsed() const
{
    return capture_->parsed() || task_->parsed() || finish_->parsed();
}

int CaptureCommands::run(std::ostream& out, std::ostream& err) const
{
    // run expects parsed() to be true. When neither task command was parsed, capture is the one
    // that was.
    if (task_->parsed()) return run_task_script(script_, err);
    if (finish_->parsed()) return run_capture_finish(finish_options_, err);
    return run_capture(capture_options_, out, err);
}

int run_capture(const CaptureOptions& options, std::ostream& out, std::ostream& err)
{
    const Diagnostics diagnostics(err, "capture");
    // --size takes any text, so its form is checked here. An empty size leaves each document's own
    // picture size.
    if (!options.size.empty() && !is_size(options.size)) {
        diagnostics.say("--size wants a size such as 800x480, not \"" + options.size + "\"");
        return 2;
    }
    std::vector<std::string> sbatch_args;
    std::string error;
    if (!split_shell_words(options.sbatch_args, sbatch_args, error)) {
        diagnostics.say("--sbatch-args: " + error);
        return 2;
    }
    std::error_code failed;
    // failed is reused: create_directories resets it, so the check below sees only that call's
    // outcome.
    CaptureSettings settings{fs::absolute(options.out, failed).lexically_normal(), options.parts, options.size,
                             options.fps};
    // sbatch reads % in its file names as a pattern.
    if (options.slurm && settings.out.string().find('%') != std::string::npos) {
        diagnostics.say("--out " + options.out + ": Slurm cannot take a folder with % in its name");
        return 2;
    }
    fs::create_directories(settings.out, failed);
    // is_directory confirms the result, catching a path that exists but is not a folder.
    if (failed || !fs::is_directory(settings.out, failed)) {
        diagnostics.say("cannot make the folder " + options.out + (failed ? ": " + failed.message() : ""));
        return 1;
    }
    std::vector<DocumentPlan> plans;
    // Documents are planned only once the folder exists; a planning error is a usage error.
    if (!plan_capture(options.documents, settings, plans, error)) {
        diagnostics.say(error);
        return 2;
    }
    // Without --slurm the Slurm submission settings are not used.
    if (!options.slurm) return capture_here(plans, settings, err);
    const SlurmSubmission submission{options.partition, sbatch_args, options.wait, options.poll_seconds};
    return capture_on_slurm(plans, settings, submission, out, err);
}

}  // namespace lumivera
