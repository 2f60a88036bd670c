/*
 * Writes and runs task scripts: files whose first line makes the system run this program's
 * capture-task command on them, followed by JSON listing each task's arguments and log.
 * write_task_script builds the text and replaces the script through write_atomically as an
 * executable file. run_task_script, run through that line, skips the line and checks the JSON. It
 * then picks a task by the batch system's index and replaces this process with that task, its
 * standard output and error appended to the task's log.
 */
#include "capture/task_script.h"

#include "platform/diagnostics.h"
#include "capture/child_process.h"
#include "platform/atomic_file.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace lumivera {

namespace {

// Exit codes of a task that could not start, as a shell has them.
constexpr int kCannotRun = 126;

// More tasks than this in one script is not a capture.
constexpr size_t kMaxTasks = 1'000'000;

}  // namespace

bool write_task_script(const std::filesystem::path& script, const std::filesystem::path& lumivera,
                       std::span<const CaptureTask> tasks, std::string& error)
{
    const std::string program = lumivera.string();
    // The system splits the first line at blanks and reads only so far.
    if (program.empty() || program.find_first_of(" \t\n") != std::string::npos || program.size() > 200) {
        error = "cannot submit from " + program + ": batch scripts need the program's path without blanks, and short";
        return false;
    }
    nlohmann::json list = nlohmann::json::array();
    for (const CaptureTask& task : tasks) list.push_back({{"argv", task.argv}, {"log", task.log.string()}});
    // dump(1) indents the JSON by one space per level; the JSON starts on the second line, which
    // run_task_script relies on.
    const std::string text = "#!" + program + " capture-task\n" + nlohmann::json{{"tasks", list}}.dump(1) + "\n";
    return write_atomically(
        script,
        [&](const std::string& temporary) {
            std::ofstream out(temporary, std::ios::binary);
            out << text;
            out.close();
            if (!out) error = "cannot write " + script.string();
            // The file must be executable for the system to run it through its first line.
            return bool(out) && ::chmod(temporary.c_str(), 0755) == 0;
        },
        error);
}

int run_task_script(const std::string& script, std::ostream& err)
{
    const Diagnostics diagnostics(err, "capture-task");
    std::ifstream in(script, std::ios::binary);
    std::string first_line;
    // The first line is read only to skip it, so that the parser starts at the JSON.
    if (!in || !std::getline(in, first_line)) {
        diagnostics.say("cannot read " + script);
        return kCannotRun;
    }
    // Parsed without exceptions: text that is not JSON gives a discarded value, which is not an
    // object, so it gets the message below.
    const nlohmann::json contents = nlohmann::json::parse(in, nullptr, false);
    if (!contents.is_object() || !contents.contains("tasks") || !contents["tasks"].is_array() ||
        contents["tasks"].empty() || contents["tasks"].size() > kMaxTasks) {
        diagnostics.say(script + ": not a capture's task script");
        return kCannotRun;
    }
    const nlohmann::json& tasks = contents["tasks"];
    size_t index = 0;
    const char* given = std::getenv("SLURM_ARRAY_TASK_ID");
    // Slurm's variable is used when both are set.
    if (!given) given = std::getenv("JOB_COMPLETION_INDEX");
    if (given) {
        const std::string_view text(given);
        // The whole text must be a number below the task count: with 4 tasks, "0" to "3" pass,
        // while "3x", "-1" and "4" are refused.
        const auto [end, failed] = std::from_chars(text.data(), text.data() + text.size(), index);
        if (failed != std::errc() || end != text.data() + text.size() || index >= tasks.size()) {
            diagnostics.say(script + ": no task " + std::string(text) + " (it has " + std::to_string(tasks.size()) +
                            ")");
            return kCannotRun;
        }
    } else if (tasks.size() != 1) {
        diagnostics.say(script + ": " + std::to_string(tasks.size()) +
                        " tasks and neither SLURM_ARRAY_TASK_ID nor JOB_COMPLETION_INDEX to pick one");
        return kCannotRun;
    }
    // Without an index variable this is task 0, the only one.
    const nlohmann::json& task = tasks[index];
    std::vector<std::string> argv;
    if (task.is_object() && task.contains("argv") && task["argv"].is_array())
        for (const nlohmann::json& argument : task["argv"])
            if (argument.is_string()) argv.push_back(argument.get<std::string>());
    // A size mismatch means some arguments were not strings and were dropped above, so such a task
    // is refused.
    if (argv.empty() || argv.size() != task["argv"].size() || !task.contains("log") || !task["log"].is_string()) {
        diagnostics.say(script + ": task " + std::to_string(index) + " is not one");
        return kCannotRun;
    }
    const std::string log = task["log"].get<std::string>();
    // O_APPEND keeps the output of earlier attempts at the same task in the log.
    const int log_file = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (log_file < 0) {
        diagnostics.say("cannot write " + log);
        return kCannotRun;
    }
    ::dup2(log_file, STDOUT_FILENO);
    ::dup2(log_file, STDERR_FILENO);
    ::close(log_file);
    // execv takes writable char pointers ending in null; it does not search PATH, so argv[0] must
    // be a path.
    std::vector<char*> arguments;
    for (std::string& argument : argv) arguments.push_back(argument.data());
    arguments.push_back(nullptr);
    ::execv(arguments[0], arguments.data());
    // execv returns only when it failed.
    diagnostics.say("cannot run " + argv[0]);
    return 127;
}

}  // namespace lumivera
