#include "platform/atomic_file.h"

#include "platform/interrupt_signals.h"
#include "support/temp_files.h"

#include <sys/wait.h>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <optional>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace lumivera {
namespace {

namespace fs = std::filesystem;

// Both ways of writing a file follow one policy: a replaced file keeps its permissions, a new one
// gets those of any new file, the temporary file never stays, and only a regular file or a free
// name is written over.
TEST(AtomicFile, BothWritersKeepOnePolicy)
{
    const std::vector<uint8_t> bytes{'f', 'r', 'a', 'm', 'e'};
    using Writer = bool (*)(const std::string& path, const std::vector<uint8_t>& bytes, std::string& problem);
    struct Case {
        const char* name;
        Writer write;
    };
    const Case writers[] = {
        {"write_atomically",
         [](const std::string& path, const std::vector<uint8_t>& data, std::string& problem) {
             return write_atomically(
                 path,
                 [&](const std::string& temporary) {
                     test::write_bytes(temporary, data);
                     return true;
                 },
                 problem);
         }},
        {"write_bytes_atomically",
         [](const std::string& path, const std::vector<uint8_t>& data, std::string& problem) {
             return write_bytes_atomically(path, path + ".tmp", data, problem);
         }},
    };
    const mode_t mask = ::umask(0);
    ::umask(mask);
    for (const Case& writer : writers) {
        SCOPED_TRACE(writer.name);
        test::TempDir dir;
        std::string problem;

        const std::string fresh = dir.file("new.png");
        ASSERT_TRUE(writer.write(fresh, bytes, problem)) << problem;
        EXPECT_EQ(test::read_bytes(fresh), bytes);
        EXPECT_EQ(fs::status(fresh).permissions() & fs::perms::all, fs::perms(0666 & ~mask));

        const std::string kept = dir.file("kept.png");
        test::write_bytes(kept, {'o', 'l', 'd'});
        fs::permissions(kept, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        ASSERT_TRUE(writer.write(kept, bytes, problem)) << problem;
        EXPECT_EQ(test::read_bytes(kept), bytes);
        EXPECT_EQ(fs::status(kept).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

        const std::string fifo = dir.file("fifo.png");
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        EXPECT_FALSE(writer.write(fifo, bytes, problem));
        EXPECT_NE(problem.find("FIFO"), std::string::npos) << problem;

        // Only the files written, and the FIFO left as it was: no temporary file stays.
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"fifo.png", "kept.png", "new.png"}));
    }
}

// A signal that comes while a file is written: a command that catches it finishes the file and
// then stops; without one, the temporary file goes and the signal ends the program as it would.
TEST(AtomicFile, ASignalDuringTheWriteFinishesTheFileOrLeavesNothing)
{
    for (const bool caught : {true, false}) {
        SCOPED_TRACE(caught ? "caught" : "not caught");
        test::TempDir dir;
        const std::string target = dir.file("frame.png");
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            std::optional<InterruptSignals> signals;
            if (caught) signals.emplace();
            std::string problem;
            const bool written = write_atomically(
                target,
                [](const std::string& temporary) {
                    test::write_bytes(temporary, std::vector<uint8_t>{'h', 'a', 'l', 'f'});
                    std::raise(SIGTERM);
                    test::write_bytes(temporary, std::vector<uint8_t>{'w', 'h', 'o', 'l', 'e'});
                    return true;
                },
                problem);
            _exit(written && signals && signals->received() == SIGTERM ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        if (caught) {
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), 0);
            EXPECT_EQ(test::read_bytes(target), (std::vector<uint8_t>{'w', 'h', 'o', 'l', 'e'}));
        } else {
            ASSERT_TRUE(WIFSIGNALED(status));
            EXPECT_EQ(WTERMSIG(status), SIGTERM);
        }
        const auto entries = std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator());
        EXPECT_EQ(entries, caught ? 1 : 0);
    }
}

}  // namespace
}  // namespace lumivera
