/*
 * Runs a program with posix_spawnp, with stdin from /dev/null and its output either captured
 * through a pipe or appended to a log. It then waits for the program and turns its status into an
 * exit code. Descriptor closes each file descriptor when it goes out of scope. Any failure before
 * the child is waited for returns the result as default-constructed.
 */
#include "capture/child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

extern char** environ;

namespace lumivera {

namespace {

// A descriptor closed when it goes.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { reset(); }
    // Not copyable, so no descriptor is closed twice.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    void reset()
    {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

int exit_code(int status)
{
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // A signal gives 128 plus its number, as shells report it: SIGKILL gives 137.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 127;
}

}  // namespace

ChildResult run_child(std::span<const std::string> argv, const std::filesystem::path& log, bool keep_output,
                      bool keep_errors)
{
    ChildResult result;
    if (argv.empty()) return result;
    std::vector<char*> arguments;
    // posix_spawn takes char*; the strings are not changed.
    for (const std::string& argument : argv) arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);

    // O_APPEND keeps earlier runs' messages; O_CLOEXEC keeps the descriptor out of the child
    // except through the dup2 below.
    Descriptor log_file(log.empty() ? -1 : ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
    if (!log.empty() && log_file.get() < 0) return result;
    int pipe_ends[2] = {-1, -1};
    if (keep_output && ::pipe2(pipe_ends, O_CLOEXEC) != 0) return result;
    Descriptor read_end(pipe_ends[0]);
    Descriptor write_end(pipe_ends[1]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (keep_output)
        posix_spawn_file_actions_adddup2(&actions, write_end.get(), STDOUT_FILENO);
    else if (log_file.get() >= 0)
        posix_spawn_file_actions_adddup2(&actions, log_file.get(), STDOUT_FILENO);
    // stderr joins the pipe only when both flags are set; otherwise it goes to the log, or is
    // inherited when there is none.
    if (keep_output && keep_errors)
        posix_spawn_file_actions_adddup2(&actions, write_end.get(), STDERR_FILENO);
    else if (log_file.get() >= 0)
        posix_spawn_file_actions_adddup2(&actions, log_file.get(), STDERR_FILENO);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, arguments[0], &actions, nullptr, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end must close before reading, or read would never see end of file.
    write_end.reset();
    if (spawned != 0) return result;
    if (keep_output) {
        char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(read_end.get(), buffer, sizeof buffer);
            if (got > 0)
                result.output.append(buffer, size_t(got));
            else if (got == 0 || errno != EINTR)
                break;
        }
    }
    int status = 0;
    // Retries on EINTR; any other failure returns without a code.
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return result;
    result.code = exit_code(status);
    return result;
}

std::filesystem::path own_executable()
{
    std::error_code failed;
    // Linux's /proc/self/exe link; an empty path on failure.
    return std::filesystem::read_symlink("/proc/self/exe", failed);
}

}  // namespace lumivera
