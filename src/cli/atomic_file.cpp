#include "cli/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

namespace lumivera {

namespace {

// The temporary file being written, for the signal handler: a fixed buffer, since a handler may
// not allocate.
std::array<char, 4096> g_pending_path{};

extern "C" void remove_pending_and_reraise(int signal_number)
{
    if (g_pending_path[0] != '\0') ::unlink(g_pending_path.data());
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

// Removes the temporary file on SIGINT and SIGTERM while it lives, then restores the handlers.
class PendingFile {
public:
    explicit PendingFile(const std::string& path)
    {
        if (path.size() < g_pending_path.size()) std::memcpy(g_pending_path.data(), path.c_str(), path.size() + 1);
        previous_interrupt_ = std::signal(SIGINT, remove_pending_and_reraise);
        previous_terminate_ = std::signal(SIGTERM, remove_pending_and_reraise);
    }
    ~PendingFile()
    {
        std::signal(SIGINT, previous_interrupt_);
        std::signal(SIGTERM, previous_terminate_);
        g_pending_path[0] = '\0';
    }
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

private:
    using Handler = void (*)(int);
    Handler previous_interrupt_ = SIG_DFL;
    Handler previous_terminate_ = SIG_DFL;
};

bool flush_to_disk(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    return ::close(fd) == 0 && synced;
}

}  // namespace

bool write_atomically(const std::filesystem::path& path, const std::function<bool(const std::string&)>& write,
                      std::string& problem)
{
    problem.clear();
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    // Hidden, and named after the final file, so that a leftover says what it was.
    const std::string pattern = (folder / ("." + path.filename().string() + ".tmp-XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        problem = std::string("cannot create a temporary file in ") + folder.string() + ": " + std::strerror(errno);
        return false;
    }
    // mkstemp makes the file private; the finished file gets the permissions of any new file.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    ::close(fd);
    const std::string temporary(name.data());

    PendingFile pending(temporary);
    bool ok = write(temporary);
    if (ok && !flush_to_disk(temporary)) {
        problem = std::string("cannot write ") + path.string() + ": " + std::strerror(errno);
        ok = false;
    }
    if (ok && std::rename(temporary.c_str(), path.c_str()) != 0) {
        problem = std::string("cannot rename the finished file to ") + path.string() + ": " + std::strerror(errno);
        ok = false;
    }
    if (!ok) ::unlink(temporary.c_str());
    return ok;
}

}  // namespace lumivera
