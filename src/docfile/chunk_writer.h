#pragma once

#include "core/class_id.h"
#include "core/result.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace lumivera {

// Writes the chunk format that ChunkReaderC reads: the magic, then nested chunks whose sizes are
// patched in when each chunk ends. Errors are sticky, so a save can write on and test once.
class ChunkWriterC {
public:
    ChunkWriterC() = default;
    ChunkWriterC(const ChunkWriterC&) = delete;
    ChunkWriterC& operator=(const ChunkWriterC&) = delete;
    virtual ~ChunkWriterC();

    virtual int open(const char* path, std::string_view magic);
    virtual int close();
    virtual int begin_chunk(uint32_t id, uint32_t version);
    virtual int end_chunk();
    virtual int write(const void* data, size_t size);
    // A 16-bit byte count and the bytes; a text too long for the count is a write failure.
    virtual int write_string(std::string_view text);
    virtual int get_error() const { return state_; }

    int get_depth() const { return static_cast<int>(open_chunks_.size()); }

    // Fails the write (state 4, unless an error is already stored) for data that cannot be
    // written as it should be, and keeps `message` saying why; answers the state.
    int fail(std::string_view message);
    int get_error_message_count() const { return static_cast<int>(messages_.size()); }
    const char* get_error_message(int i) const;

    template <typename T>
    requires std::is_trivially_copyable_v<T>
    int write_value(const T& value) { return write(&value, sizeof value); }
    int write_class_id(ClassId id);
    // Names and labels are stored cut to `limit` characters.
    int write_string_cut(std::string_view text, size_t limit) { return write_string(text.substr(0, limit)); }

private:
    int fail(int code);

    std::FILE* file_ = nullptr;
    int state_ = kOk;
    long chunk_start_ = 0;
    long end_position_ = 0;
    std::vector<long> open_chunks_;
    std::vector<std::string> messages_;
};

// Longest name or label, and longest text, that documents store.
inline constexpr size_t kMaxNameLength = 255;
inline constexpr size_t kMaxTextLength = 1024;

}  // namespace lumivera
