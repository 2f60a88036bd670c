/*
 * Checks that a path the user named is a regular file that can be opened for reading, and turns
 * each stat or open failure into one line naming the path.
 */
#include "cli/input_file.h"

#include "platform/asset_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace lumivera {

std::string input_file_problem(const std::string& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        // ENOTDIR, a path through something that is not a folder such as "a.dmo/x", is reported as
        // a missing file as well.
        if (errno == ENOENT || errno == ENOTDIR) return path + ": no such file";
        return path + ": cannot open (" + std::strerror(errno) + ")";
    }
    if (!S_ISREG(status.st_mode)) return path + ": " + file_kind(status.st_mode) + ", not a regular file";
    // The open only tests permission and is closed at once; O_NONBLOCK keeps it from waiting.
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (file < 0) return path + ": cannot open (" + std::strerror(errno) + ")";
    ::close(file);
    return {};
}

}  // namespace lumivera
