#include "platform/atomic_file.h"

#include "platform/asset_file.h"
#include "platform/interrupt_signals.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace lumivera {

namespace {

bool flush_to_disk(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    return ::close(fd) == 0 && synced;
}

// The permissions of the regular file `target` that a finished file replaces; -1 when there is
// none, and the new file gets those of any new file.
mode_t replaced_mode(const char* target)
{
    struct stat replaced {};
    if (::stat(target, &replaced) == 0 && S_ISREG(replaced.st_mode)) return replaced.st_mode & 07777;
    return mode_t(-1);
}

}  // namespace

std::string refusal_to_replace(const std::filesystem::path& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return errno == ENOENT ? std::string() : std::strerror(errno);
    if (S_ISREG(status.st_mode)) return {};
    return std::string(file_kind(status.st_mode)) + ", not a regular file; nothing is written over it";
}

std::filesystem::path writable_target(const std::filesystem::path& path, std::string& problem)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        if (errno == ENOENT) return path;
        problem = "cannot write " + path.string() + ": " + std::strerror(errno);
        return {};
    }
    if (!S_ISREG(status.st_mode)) {
        problem = path.string() + ": " + refusal_to_replace(path);
        return {};
    }
    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::canonical(path, error);
    return error ? path : resolved;
}

std::string create_temporary_beside(const std::filesystem::path& target, std::string& problem)
{
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    // Hidden, and named after the final file, so that a leftover says what it was.
    const std::string pattern = (folder / ("." + target.filename().string() + ".tmp-XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        problem = "cannot create a temporary file in " + folder.string() + ": " + std::strerror(errno);
        return {};
    }
    // mkstemp makes the file private; the finished file keeps the permissions of the one it
    // replaces, or gets those of any new file.
    mode_t mode = replaced_mode(target.c_str());
    if (mode == mode_t(-1)) {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(fd, mode);
    ::close(fd);
    return name.data();
}

bool replace_with_temporary(const std::string& temporary, const std::filesystem::path& target, std::string& problem)
{
    // Checked again at the last moment: something else may have taken the name meanwhile.
    if (writable_target(target, problem).empty()) return false;
    if (std::rename(temporary.c_str(), target.c_str()) != 0) {
        problem = "cannot rename the finished file to " + target.string() + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool write_atomically(const std::filesystem::path& path, const std::function<bool(const std::string&)>& write,
                      std::string& problem)
{
    problem.clear();
    const std::filesystem::path target = writable_target(path, problem);
    if (target.empty()) return false;
    const std::string temporary = create_temporary_beside(target, problem);
    if (temporary.empty()) return false;

    const RemoveOnSignal pending(temporary);
    bool ok = write(temporary);
    if (ok && !flush_to_disk(temporary)) {
        problem = "cannot write " + path.string() + ": " + std::strerror(errno);
        ok = false;
    }
    if (ok) ok = replace_with_temporary(temporary, target, problem);
    if (!ok) ::unlink(temporary.c_str());
    return ok;
}

bool write_bytes_atomically(const std::string& path, const std::string& temporary, std::span<const uint8_t> bytes,
                            std::string& problem)
{
    // A leftover of a killed run, or whatever else took the name, makes way for a new file.
    ::unlink(temporary.c_str());
    // Opened with the permissions of any new file (the umask applies), then given those of the
    // file it replaces, as write_atomically does; no umask juggling, which threads would race on.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        problem = std::strerror(errno);
        return false;
    }
    bool ok = true;
    if (const mode_t mode = replaced_mode(path.c_str()); mode != mode_t(-1)) ok = ::fchmod(fd, mode) == 0;
    size_t done = 0;
    while (ok && done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written > 0)
            done += size_t(written);
        else if (written < 0 && errno != EINTR)
            ok = false;
    }
    if (ok) ok = ::fsync(fd) == 0;
    if (!ok) problem = std::strerror(errno);
    if (::close(fd) != 0 && ok) {
        problem = std::strerror(errno);
        ok = false;
    }
    if (ok) {
        if (std::string refusal = refusal_to_replace(path); !refusal.empty()) {
            problem = std::move(refusal);
            ok = false;
        } else if (::rename(temporary.c_str(), path.c_str()) != 0) {
            problem = std::strerror(errno);
            ok = false;
        }
    }
    if (!ok) ::unlink(temporary.c_str());
    return ok;
}

}  // namespace lumivera
