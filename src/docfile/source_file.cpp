/*
 * Holds a read-only descriptor that is closed with the object, and reads from it with pread, which
 * takes its own offset and moves no shared file position. is_same_file compares the device and
 * inode numbers of the descriptor with those of a path.
 */
#include "docfile/source_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace lumivera {

SourceFile::SourceFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

SourceFile::~SourceFile()
{
    if (fd_ >= 0) ::close(fd_);
}

bool SourceFile::read_at(uint64_t offset, std::span<uint8_t> out) const
{
    if (fd_ < 0) return false;
    size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = ::pread(fd_, out.data() + done, out.size() - done, off_t(offset + done));
        // A call interrupted by a signal is retried; zero bytes means the file ended before out
        // was filled, which counts as failure.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

bool SourceFile::is_same_file(std::string_view path) const
{
    struct stat ours {};
    struct stat named {};
    if (fd_ < 0 || ::fstat(fd_, &ours) != 0 || ::stat(std::string(path).c_str(), &named) != 0) return false;
    return ours.st_dev == named.st_dev && ours.st_ino == named.st_ino;
}

}  // namespace lumivera
