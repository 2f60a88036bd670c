#pragma once

// Chunk files for loader tests: content written through the real chunk writer into a temporary
// document, and read back through the real reader from inside the document's first chunk.

#include "docfile/chunk_reader.h"
#include "docfile/chunk_writer.h"
#include "support/temp_files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace lumivera::test {

// The chunk id the tests store a file entry's object under.
inline constexpr uint32_t kEntryChunk = 0x10;

class ChunkFile {
public:
    const std::string& path() const { return path_; }

    // Writes one top-level chunk `id` holding what `fill` writes.
    void write(uint32_t id, uint32_t version, const std::function<void(ChunkWriterC&)>& fill)
    {
        ChunkWriterC writer;
        ASSERT_EQ(writer.open(path_.c_str(), kDocumentMagic), kOk);
        writer.begin_chunk(id, version);
        fill(writer);
        writer.end_chunk();
        writer.close();
        ASSERT_EQ(writer.get_error(), kOk);
    }
    // The same in chunk 0x100, version 1.
    void write(const std::function<void(ChunkWriterC&)>& fill) { write(0x100, 1, fill); }

    // Raw bytes of the top-level chunk's data (without the magic and its header).
    std::vector<uint8_t> data() const
    {
        const std::vector<uint8_t> bytes = read_bytes(path_);
        const size_t skip = kDocumentMagic.size() + 12;
        return bytes.size() > skip ? std::vector<uint8_t>(bytes.begin() + skip, bytes.end()) : std::vector<uint8_t>{};
    }

    // Replaces the top-level chunk's data by `bytes`.
    void write_raw(const std::vector<uint8_t>& bytes)
    {
        write([&](ChunkWriterC& writer) { writer.write(bytes.data(), bytes.size()); });
    }

    // Opens the document and enters its first chunk; false when either fails.
    bool open(ChunkReaderC& reader) const
    {
        return reader.open(path_.c_str(), kDocumentMagic) == kOk && reader.open_chunk() == kOk;
    }

    // Opens the top-level chunk and hands the reader to `read`; answers what `read` answers, or
    // -1 when the chunk cannot be opened.
    int read(const std::function<int(ChunkReaderC&)>& read, ChunkReaderC* reader_out = nullptr) const
    {
        ChunkReaderC own;
        ChunkReaderC& reader = reader_out ? *reader_out : own;
        return open(reader) ? read(reader) : -1;
    }

private:
    TempDir dir_;
    std::string path_ = dir_.file("chunks.dmo");
};

// Little-endian byte builders for hand-made chunk data.
class Bytes {
public:
    template <typename T>
    Bytes& put(T value)
    {
        const auto* p = reinterpret_cast<const uint8_t*>(&value);
        bytes_.insert(bytes_.end(), p, p + sizeof value);
        return *this;
    }
    Bytes& u8(uint8_t v) { return put(v); }
    Bytes& i32(int32_t v) { return put(v); }
    Bytes& u32(uint32_t v) { return put(v); }
    Bytes& f32(float v) { return put(v); }
    Bytes& text(std::string_view s)
    {
        put(static_cast<uint16_t>(s.size()));
        bytes_.insert(bytes_.end(), s.begin(), s.end());
        return *this;
    }
    // A nested chunk with a header whose size covers `content`.
    Bytes& chunk(uint32_t id, uint32_t version, const Bytes& content)
    {
        u32(id).u32(version).u32(static_cast<uint32_t>(12 + content.bytes_.size()));
        bytes_.insert(bytes_.end(), content.bytes_.begin(), content.bytes_.end());
        return *this;
    }
    const std::vector<uint8_t>& get() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

}  // namespace lumivera::test
