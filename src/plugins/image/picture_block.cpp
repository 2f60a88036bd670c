/*
 * Stores an LZO picture block in one of two ways. It either holds the bytes in memory, or it
 * records where they lie in a source file together with a checksum taken at load. get_bytes
 * returns held bytes directly. For a file-backed block it reads the bytes again into the caller's
 * scratch buffer and compares their checksum with the stored one, so that a file changed since
 * load is caught.
 */
#include "plugins/image/picture_block.h"

#include "docfile/source_file.h"

#include <bit>
#include <cstring>

namespace lumivera {

namespace {

// These odd 64-bit multipliers are shared by the lane mixing and the final scrambling.
constexpr uint64_t kPrime1 = 0x9E3779B185EBCA87ull;
constexpr uint64_t kPrime2 = 0xC2B2AE3D27D4EB4Full;
constexpr uint64_t kPrime3 = 0x165667B19E3779F9ull;

// memcpy allows an unaligned load. The word is in host byte order, which is enough because
// checksums are only compared within one process.
uint64_t load_word(const uint8_t* p)
{
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

uint64_t mix(uint64_t lane, uint64_t word)
{
    return std::rotl(lane + word * kPrime2, 31) * kPrime1;
}

}  // namespace

uint64_t block_checksum(std::span<const uint8_t> bytes)
{
    const uint8_t* p = bytes.data();
    const size_t n = bytes.size();
    // Four independent lanes, so that the multiplications overlap.
    uint64_t lanes[4] = {kPrime1 + kPrime2, kPrime2, 0, 0 - kPrime1};
    size_t i = 0;
    // Only whole 32-byte stripes go through the lanes. For n = 45, there is one stripe (bytes 0 to
    // 31), one 8-byte word (32 to 39) and five single bytes.
    for (; i + 32 <= n; i += 32)
        for (int k = 0; k < 4; ++k) lanes[k] = mix(lanes[k], load_word(p + i + 8 * size_t(k)));
    // Adding n makes inputs of different lengths diverge even when their leftover bytes hash
    // alike.
    uint64_t hash = std::rotl(lanes[0], 1) + std::rotl(lanes[1], 7) + std::rotl(lanes[2], 12) +
                    std::rotl(lanes[3], 18) + uint64_t(n);
    for (; i + 8 <= n; i += 8) hash = std::rotl(hash ^ mix(0, load_word(p + i)), 27) * kPrime1 + kPrime3;
    for (; i < n; ++i) hash = std::rotl(hash ^ (uint64_t(p[i]) * kPrime3), 11) * kPrime1;
    // The final shifts and multiplies carry the high bits down into the low ones.
    hash ^= hash >> 33;
    hash *= kPrime2;
    hash ^= hash >> 29;
    hash *= kPrime3;
    return hash ^ (hash >> 32);
}

// size_ follows held_ in declaration order, so held_.size() is already valid here. A null file_
// marks the block as held.
PictureBlock::PictureBlock(ByteBuffer bytes) : held_(std::move(bytes)), size_(held_.size()) {}

// The bytes are only hashed and not kept. get_bytes reads size_ bytes again from offset.
PictureBlock::PictureBlock(std::shared_ptr<const SourceFile> file, uint64_t offset, std::span<const uint8_t> bytes)
    : file_(std::move(file)), offset_(offset), size_(bytes.size()), checksum_(block_checksum(bytes))
{
}

bool PictureBlock::get_bytes(ByteBuffer& scratch, std::span<const uint8_t>& bytes, std::string& problem) const
{
    if (!file_) {
        bytes = held_;
        return true;
    }
    scratch.clear();
    scratch.resize(size_);
    // A failed read and a checksum mismatch both produce the same "changed on disk" message.
    if (!file_->read_at(offset_, scratch) || block_checksum(scratch) != checksum_) {
        problem = file_->get_path() + " changed on disk since it was loaded";
        return false;
    }
    bytes = scratch;
    return true;
}

}  // namespace lumivera
