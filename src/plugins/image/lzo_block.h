#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace lumivera {

// Pixel blocks are stored LZO1X-1 compressed. These functions keep liblzo2 out of the callers.

struct LzoDecodeResult {
    bool ok = false;     // false for corrupt data, data that ends early, bytes left over,
                         // or output that would pass the buffer
    size_t written = 0;  // bytes written into the output (may be fewer than its size)
    size_t reached = 0;  // bytes written before success or failure: the rest are untouched
};

// Decompresses one block into `out`, never writing past its end.
LzoDecodeResult decompress_lzo_block(std::span<const uint8_t> block, std::span<uint8_t> out);

// Compresses `data` with LZO1X-1. Empty only when the compressor fails (it never does for
// memory it was given), so a stored block is never empty.
std::vector<uint8_t> compress_lzo_block(std::span<const uint8_t> data);

// The most bytes that `compressed_size` bytes of LZO1X data can expand to. A match length is
// coded at best as 255 more bytes per extension byte, so no valid block expands further; a
// stored size beyond this is a lie and is refused before any allocation.
constexpr uint64_t lzo_max_expansion(uint64_t compressed_size)
{
    return compressed_size * 256 + 256;
}

}  // namespace lumivera
