#pragma once

#include "core/byte_buffer.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace lumivera {

class SourceFile;

// The LZO1X-1 block a picture is stored as. A block read from a document stays in the document
// file: for photographs it is as large as the pixels, and holding both would double what a load
// takes. It is read again when the picture is saved or decoded again, and its checksum tells a
// document changed on disk since the load from the one loaded. Blocks of pictures made in memory
// (and blocks made again from damaged data) are held.
class PictureBlock {
public:
    // A block held in memory.
    explicit PictureBlock(ByteBuffer bytes);
    // The block whose bytes were read at `offset` of `file`.
    PictureBlock(std::shared_ptr<const SourceFile> file, uint64_t offset, std::span<const uint8_t> bytes);

    size_t size() const { return size_; }
    bool is_held() const { return file_ == nullptr; }

    // The block's bytes: the held ones, or read again into `scratch` and checked. False, with
    // `problem` saying why, when they cannot be read or are not the bytes that were loaded.
    bool get_bytes(ByteBuffer& scratch, std::span<const uint8_t>& bytes, std::string& problem) const;

private:
    ByteBuffer held_;
    std::shared_ptr<const SourceFile> file_;
    uint64_t offset_ = 0;
    size_t size_ = 0;
    uint64_t checksum_ = 0;
};

// A 64-bit checksum of `bytes`, fast enough to run over every block a load reads.
uint64_t block_checksum(std::span<const uint8_t> bytes);

}  // namespace lumivera
