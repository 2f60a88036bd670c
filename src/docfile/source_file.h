#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace lumivera {

// A document file held open for reading after its load, so that large stored data (picture
// blocks) need not stay in memory: it is read again from here when it is needed. The open file
// outlives a rename or a replacement of its path (a save over the same name writes a new file),
// but not a change in place, which readers must detect themselves.
class SourceFile {
public:
    // Takes over `fd`, an open read-only descriptor of the file at `path`.
    SourceFile(int fd, std::string path);
    SourceFile(const SourceFile&) = delete;
    SourceFile& operator=(const SourceFile&) = delete;
    ~SourceFile();

    // Reads exactly out.size() bytes from `offset`: false for a short read or an error.
    // Safe from several threads at once.
    bool read_at(uint64_t offset, std::span<uint8_t> out) const;
    const std::string& get_path() const { return path_; }
    // Whether `path` names this very file (not merely an equal copy of it).
    bool is_same_file(std::string_view path) const;

private:
    int fd_;
    std::string path_;
};

}  // namespace lumivera
