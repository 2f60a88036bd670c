#pragma once

// Writes chunk content to a temporary document and reads it back through the real reader.
#include "docfile/chunk_reader.h"
#include "docfile/chunk_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace lumivera::test {

class ChunkFile {
public:
    ChunkFile()
    {
        static int counter = 0;
        path_ = (std::filesystem::temp_directory_path()
                 / ("params_" + std::to_string(::getpid()) + "_" + std::to_string(counter++) + ".dmo"))
                    .string();
    }
    ~ChunkFile() { std::remove(path_.c_str()); }
    ChunkFile(const ChunkFile&) = delete;
    ChunkFile& operator=(const ChunkFile&) = delete;

    const std::string& path() const { return path_; }

    // Writes one top-level chunk 0x100 holding what `fill` writes.
    void write(const std::function<void(ChunkWriterC&)>& fill)
    {
        ChunkWriterC writer;
        ASSERT_EQ(writer.open(path_.c_str(), kDocumentMagic), kOk);
        writer.begin_chunk(0x100, 1);
        fill(writer);
        writer.end_chunk();
        writer.close();
        ASSERT_EQ(writer.get_error(), kOk);
    }

    // Raw bytes of the top-level chunk's data (without the magic and its header).
    std::vector<uint8_t> data() const
    {
        std::ifstream in(path_, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const size_t skip = kDocumentMagic.size() + 12;
        return bytes.size() > skip ? std::vector<uint8_t>(bytes.begin() + skip, bytes.end()) : std::vector<uint8_t>{};
    }

    // Replaces the top-level chunk's data by `bytes`.
    void write_raw(const std::vector<uint8_t>& bytes)
    {
        write([&](ChunkWriterC& writer) { writer.write(bytes.data(), bytes.size()); });
    }

    // Opens the top-level chunk and hands the reader to `read`; answers what `read` answers.
    int read(const std::function<int(ChunkReaderC&)>& read, ChunkReaderC* reader_out = nullptr)
    {
        ChunkReaderC own;
        ChunkReaderC& reader = reader_out ? *reader_out : own;
        if (reader.open(path_.c_str(), kDocumentMagic) != kOk) return -1;
        if (reader.open_chunk() != kOk) return -1;
        return read(reader);
    }

private:
    std::string path_;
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
