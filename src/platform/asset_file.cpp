/*
 * Reads asset files whole after checking, on the opened descriptor, that each is a regular file
 * within a byte limit, and makes the same check by path for callers whose own library opens the
 * file. check_status holds the shared test and its messages. read_whole, a template over
 * vector<uint8_t> and std::string, opens, checks and reads the file, and both read_asset_file
 * overloads forward to it. FileDescriptor closes the descriptor on every return path.
 */
#include "platform/asset_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace lumivera {

namespace {

std::string size_text(uint64_t bytes)
{
    // 64 MiB prints as "64 MiB"; 1000 bytes or 1.5 MiB print as plain byte counts.
    if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
    return std::to_string(bytes) + " bytes";
}

bool check_status(const std::filesystem::path& path, const struct stat& status, uint64_t max_bytes, std::string& error)
{
    if (!S_ISREG(status.st_mode)) {
        error = path.string() + ": " + file_kind(status.st_mode) + ", not a regular file";
        return false;
    }
    if (uint64_t(status.st_size) > max_bytes) {
        error = path.string() + ": larger than " + size_text(max_bytes);
        return false;
    }
    return true;
}

// Closes a descriptor when it goes.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

template <typename Bytes>
bool read_whole(const std::filesystem::path& path, uint64_t max_bytes, Bytes& bytes, std::string& error)
{
    bytes.clear();
    // Non-blocking, so that opening a FIFO does not wait for a writer; it is refused below.
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (file.get() < 0) {
        error = path.string() + ": cannot open (" + std::strerror(errno) + ")";
        return false;
    }
    // fstat examines the opened descriptor, so the file checked is the file read even if the name
    // is changed meanwhile.
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) {
        error = path.string() + ": " + std::strerror(errno);
        return false;
    }
    if (!check_status(path, status, max_bytes, error)) return false;
    // Starts at the size fstat reported; a file that shrinks simply ends the loop early, and the
    // final resize trims the buffer.
    bytes.resize(size_t(status.st_size));
    size_t done = 0;
    for (;;) {
        // One byte of room beyond the expected size tells a file that grew meanwhile.
        if (done == bytes.size()) {
            // At the limit, one more byte decides: zero bytes read means the file ended exactly at
            // max_bytes, and any byte means it grew past the limit.
            if (done >= max_bytes) {
                char extra;
                const ssize_t more = ::read(file.get(), &extra, 1);
                if (more == 0) break;
                if (more > 0) {
                    error = path.string() + ": larger than " + size_text(max_bytes);
                    return false;
                }
                if (errno == EINTR) continue;
                error = path.string() + ": reading failed (" + std::strerror(errno) + ")";
                return false;
            }
            // Grows by up to 64 KiB at a time, never past max_bytes. A 100-byte file gets room for
            // 65636 bytes; a read of 0 then ends the loop, and the resize below keeps 100.
            bytes.resize(std::min<uint64_t>(max_bytes, uint64_t(done) + 65536));
        }
        const ssize_t got = ::read(file.get(), bytes.data() + done, bytes.size() - done);
        if (got == 0) break;
        if (got < 0) {
            // A read interrupted by a signal is retried, not reported.
            if (errno == EINTR) continue;
            error = path.string() + ": reading failed (" + std::strerror(errno) + ")";
            return false;
        }
        done += size_t(got);
    }
    // Keeps only the bytes actually read, dropping the spare room added for growth.
    bytes.resize(done);
    return true;
}

}  // namespace

// Character and block devices both count as "a device"; any other non-regular kind gets "a special
// file".
const char* file_kind(unsigned mode)
{
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "a special file";
}

// stat follows symbolic links, so a link to a regular file passes; `size` is set only on success.
bool check_asset_file(const std::filesystem::path& path, uint64_t max_bytes, uint64_t& size, std::string& error)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        error = path.string() + ": cannot open (" + std::strerror(errno) + ")";
        return false;
    }
    if (!check_status(path, status, max_bytes, error)) return false;
    size = uint64_t(status.st_size);
    return true;
}

bool read_asset_file(const std::filesystem::path& path, uint64_t max_bytes, std::vector<uint8_t>& bytes,
                     std::string& error)
{
    return read_whole(path, max_bytes, bytes, error);
}

bool read_asset_file(const std::filesystem::path& path, uint64_t max_bytes, std::string& text, std::string& error)
{
    return read_whole(path, max_bytes, text, error);
}

}  // namespace lumivera
