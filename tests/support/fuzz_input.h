#pragma once

// What the fuzz targets share: a scratch file per process (in /dev/shm, so that the writes stay
// off the disk and parallel jobs never share one), and a reader opened inside one chunk that
// holds the input, for targets that read one stored item on its own.

#include "docfile/chunk_reader.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>

namespace lumivera::fuzz {

class ScratchFile {
public:
    explicit ScratchFile(std::string_view suffix)
        : path_("/dev/shm/lumivera-fuzz-" + std::to_string(::getpid()) + std::string(suffix))
    {
    }
    ~ScratchFile() { std::remove(path_.c_str()); }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

inline bool write_file(const std::string& path, std::span<const uint8_t> head, std::span<const uint8_t> body)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    // An empty span may have no data pointer, which fwrite must not be given.
    auto put = [file](std::span<const uint8_t> bytes) {
        return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    };
    const bool ok = put(head) && put(body);
    return std::fclose(file) == 0 && ok;
}

// Writes the document magic and one chunk `id` of `version` whose data is `body`.
inline bool write_chunk_file(const std::string& path, uint32_t id, uint32_t version, std::span<const uint8_t> body)
{
    uint8_t head[kDocumentMagic.size() + 12];
    std::memcpy(head, kDocumentMagic.data(), kDocumentMagic.size());
    const uint32_t header[3] = {id, version, uint32_t(12 + body.size())};
    std::memcpy(head + kDocumentMagic.size(), header, sizeof header);
    return write_file(path, head, body);
}

// Opens `path` and enters its first chunk; false when either fails.
inline bool open_first_chunk(ChunkReaderC& reader, const std::string& path)
{
    return reader.open(path.c_str(), kDocumentMagic) == kOk && reader.open_chunk() == kOk;
}

// Takes fixed-size values off the front of the input.
class InputTaker {
public:
    InputTaker(const uint8_t* data, size_t size) : rest_(data, size) {}

    template <typename T>
    T take()
    {
        T value{};
        const size_t n = std::min(sizeof value, rest_.size());
        std::memcpy(&value, rest_.data(), n);
        rest_ = rest_.subspan(n);
        return value;
    }
    std::span<const uint8_t> rest() const { return rest_; }

private:
    std::span<const uint8_t> rest_;
};

}  // namespace lumivera::fuzz
