/*
 * Tests the capture command's smaller parts. One group splits an argument string into words as a
 * shell would, expanding nothing. Another plans output paths per document and refuses two
 * documents with one base name. A third checks that the batch script runs only the task picked by
 * an environment index. The last checks that command-line refusals are a single line with their
 * exit code. The script and command tests run the built program as a child process and read its
 * exit code and error file.
 */
#include "capture/capture_plan.h"
#include "capture/child_process.h"
#include "capture/shell_words.h"
#include "capture/task_script.h"
#include "support/temp_files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace lumivera {
namespace capture_parts {

namespace fs = std::filesystem;
using test::TempDir;

TEST(ShellWords, SplitLikeAShellAndExpandNothing)
{
    struct Case {
        std::string text;
        std::vector<std::string> words;
    };
    // Each case pairs input with the exact words expected: quotes group and vanish, and $,
    // backticks, globs and shell operators stay literal words.
    const Case cases[] = {
        {"", {}},
        {"  --time=10   -N 1 ", {"--time=10", "-N", "1"}},
        {"--job-name='a b' --comment=\"c d\"", {"--job-name=a b", "--comment=c d"}},
        {"--x=$HOME --y=`id` --z=$(id) *", {"--x=$HOME", "--y=`id`", "--z=$(id)", "*"}},
        {"a\\ b 'it''s' \"q\\\"x\\n\"", {"a b", "its", "q\"x\\n"}},
        {"'' \"\"", {"", ""}},
        {"; rm -rf / && |", {";", "rm", "-rf", "/", "&&", "|"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> words;
        std::string error;
        ASSERT_TRUE(split_shell_words(c.text, words, error)) << c.text << ": " << error;
        EXPECT_EQ(words, c.words) << c.text;
    }
    // A quote left open fails with an error saying so. This includes a double quote whose closing
    // quote is escaped.
    for (const char* unfinished : {"'open", "a \"open", "\"a\\\""}) {
        std::vector<std::string> words;
        std::string error;
        EXPECT_FALSE(split_shell_words(unfinished, words, error)) << unfinished;
        EXPECT_NE(error.find("not closed"), std::string::npos) << unfinished;
    }
}

TEST(CapturePlan, TwoDocumentsOfOneNameAreRefused)
{
    // An out folder of /out and two parts, so a part path ends in part-2-of-2.
    const CaptureSettings settings{"/out", 2, "", ""};
    std::vector<DocumentPlan> plans;
    std::string error;
    ASSERT_TRUE(plan_capture({"a/demo.dmo", "b/other.dmo"}, settings, plans, error)) << error;
    // The video takes the document's stem, without folder or extension, in the out folder. Parts
    // go under .capture/<stem>.
    EXPECT_EQ(plans[0].video(), "/out/demo.mp4");
    EXPECT_EQ(plans[1].part(2), "/out/.capture/other/part-2-of-2.mp4");
    // Names clash on the stem alone, whatever folders the documents come from, and the error names
    // the later document.
    EXPECT_FALSE(plan_capture({"a/demo.dmo", "b/demo.dmo"}, settings, plans, error));
    EXPECT_NE(error.find("b/demo.dmo: another document is also named demo"), std::string::npos) << error;
}

// The batch script runs the task its index names, by itself through its first line, with no
// shell between: an argument with quotes, blanks and $ arrives as it was written.
TEST(TaskScript, TheScriptRunsTheTaskItsIndexNames)
{
    TempDir dir;
    // The name holds quotes, blanks, $, a semicolon and backticks, which a shell would split or
    // expand.
    const std::string odd = dir.file("it's a \"$file\"; `x`");
    std::vector<CaptureTask> tasks;
    // Each task touches its own file and logs to its own file, so which task ran shows afterwards.
    for (int i = 0; i < 3; ++i)
        tasks.push_back(
            {{"/usr/bin/touch", odd + std::to_string(i)}, dir.path() / ("task" + std::to_string(i) + ".log")});
    const fs::path script = dir.path() / "tasks.job";
    std::string error;
    ASSERT_TRUE(write_task_script(script, LUMIVERA_EXE, tasks, error)) << error;

    ::setenv("SLURM_ARRAY_TASK_ID", "1", 1);
    const ChildResult ran = run_child(std::vector<std::string>{script.string()});
    ::unsetenv("SLURM_ARRAY_TASK_ID");
    EXPECT_EQ(ran.code, 0);
    EXPECT_FALSE(fs::exists(odd + "0"));
    EXPECT_TRUE(fs::exists(odd + "1"));
    EXPECT_FALSE(fs::exists(odd + "2"));
    EXPECT_TRUE(fs::exists(dir.path() / "task1.log"));

    ::setenv("JOB_COMPLETION_INDEX", "2", 1);
    EXPECT_EQ(run_child(std::vector<std::string>{script.string()}).code, 0);
    ::unsetenv("JOB_COMPLETION_INDEX");
    EXPECT_TRUE(fs::exists(odd + "2"));

    // No index, or one past the end: refused, one line, nothing run.
    struct Case {
        const char* index;
        const char* says;
    };
    // A missing index, one equal to the task count, and one with trailing characters are each
    // refused.
    for (const Case& c : {Case{nullptr, "neither SLURM_ARRAY_TASK_ID nor JOB_COMPLETION_INDEX"},
                          Case{"3", "no task 3 (it has 3)"}, Case{"1x", "no task 1x"}}) {
        if (c.index) ::setenv("SLURM_ARRAY_TASK_ID", c.index, 1);
        const fs::path errors = dir.path() / "refused.err";
        fs::remove(errors);
        // Here the program runs capture-task on the script directly, so its refusal lands in a
        // file the test reads.
        const ChildResult refused =
            run_child(std::vector<std::string>{LUMIVERA_EXE, "capture-task", script.string()}, errors);
        ::unsetenv("SLURM_ARRAY_TASK_ID");
        // Exit code 126 marks a refusal, and the first line of stderr carries the command's
        // prefix.
        EXPECT_EQ(refused.code, 126);
        std::ifstream in(errors);
        std::string line;
        std::getline(in, line);
        EXPECT_NE(line.find(c.says), std::string::npos) << line;
        EXPECT_EQ(line.rfind("lumivera capture-task: ", 0), 0u) << line;
    }
}

TEST(CaptureCommand, RefusalsAreOneLineAndTheirExitCode)
{
    TempDir dir;
    struct Case {
        std::vector<std::string> arguments;
        int code;
        std::string says;
    };
    const std::string out = dir.file("out");
    // Each refusal comes before any work, with exit code 2 and one line giving the reason.
    const Case cases[] = {
        {{"capture", "a.dmo", "--out", out, "--size", "big"}, 2, "lumivera capture: --size wants a size"},
        {{"capture", "a.dmo", "--out", out, "--slurm", "--sbatch-args", "--x='y"},
         2,
         "lumivera capture: --sbatch-args: a single quote is not closed"},
        {{"capture", "a.dmo", "--out", out, "--wait"}, 2, "lumivera capture: --wait requires --slurm"},
        {{"capture", "a/x.dmo", "b/x.dmo", "--out", out}, 2, "another document is also named x"},
        {{"capture", "a.dmo", "--out", dir.file("50%"), "--slurm"}, 2, "Slurm cannot take a folder with %"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv = {LUMIVERA_EXE};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        const fs::path errors = dir.path() / "err";
        fs::remove(errors);
        const ChildResult result = run_child(argv, errors);
        std::ifstream in(errors);
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_EQ(result.code, c.code) << text;
        EXPECT_NE(text.find(c.says), std::string::npos) << text;
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    }
}

}  // namespace capture_parts
}  // namespace lumivera
