#include "platform/png_encoder.h"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace lumivera {

namespace {

constexpr std::array<uint8_t, 8> kSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr size_t kChunkFrame = 12;  // length, type and CRC around a chunk's data
constexpr size_t kHeaderData = 13;
constexpr uint8_t kFilterUp = 2;

uint8_t* put_u32(uint8_t* at, uint32_t value)
{
    at[0] = uint8_t(value >> 24);
    at[1] = uint8_t(value >> 16);
    at[2] = uint8_t(value >> 8);
    at[3] = uint8_t(value);
    return at + 4;
}

// Writes a chunk's length and type; its data follows at the returned pointer.
uint8_t* begin_chunk(uint8_t* at, const char* type, size_t length)
{
    at = put_u32(at, uint32_t(length));
    std::memcpy(at, type, 4);
    return at + 4;
}

// The CRC of the chunk whose type starts at `type`, after its data; returns the end of the chunk.
uint8_t* end_chunk(uint8_t* type, size_t length)
{
    return put_u32(type + 4 + length, libdeflate_crc32(0, type, 4 + length));
}

int colour_type(int bits_per_pixel)
{
    switch (bits_per_pixel) {
    case 8: return 0;   // grey
    case 16: return 4;  // grey and alpha
    case 24: return 2;  // RGB
    case 32: return 6;  // RGBA
    default: return -1;
    }
}

}  // namespace

void PngEncoder::CompressorDeleter::operator()(libdeflate_compressor* compressor) const
{
    libdeflate_free_compressor(compressor);
}

PngEncoder::PngEncoder(int level) : level_(level), compressor_(libdeflate_alloc_compressor(level)) {}

PngEncoder::~PngEncoder() = default;

bool PngEncoder::encode(int width, int height, int bits_per_pixel, std::span<const uint8_t> pixels, RowOrder rows,
                        std::vector<uint8_t>& out, std::string& error)
{
    const int colour = colour_type(bits_per_pixel);
    if (colour < 0) {
        error = "cannot write " + std::to_string(bits_per_pixel) + "-bit pixels as PNG";
        return false;
    }
    const size_t row_bytes = size_t(width) * size_t(bits_per_pixel / 8);
    if (width < 1 || height < 1 || width > kMaxPictureSide || height > kMaxPictureSide ||
        pixels.size() < row_bytes * size_t(height)) {
        error = "no pixels to write";
        return false;
    }
    if (!compressor_) {
        error = "no PNG compression level " + std::to_string(level_) + " (0 to 12)";
        return false;
    }

    // Each row behind its filter byte, in the file's order (top row first).
    const size_t filtered_size = (row_bytes + 1) * size_t(height);
    filtered_.resize(filtered_size);
    const uint8_t* previous = nullptr;
    for (int y = 0; y < height; ++y) {
        const size_t source_row = rows == RowOrder::kTopFirst ? size_t(y) : size_t(height - 1 - y);
        const uint8_t* row = pixels.data() + source_row * row_bytes;
        uint8_t* filtered = filtered_.data() + size_t(y) * (row_bytes + 1);
        *filtered++ = kFilterUp;
        if (previous) {
            for (size_t i = 0; i < row_bytes; ++i) filtered[i] = uint8_t(row[i] - previous[i]);
        } else {
            std::memcpy(filtered, row, row_bytes);  // above the first row is zero
        }
        previous = row;
    }

    // Signature, header, one IDAT chunk compressed in place, end.
    const size_t bound = libdeflate_zlib_compress_bound(compressor_.get(), filtered_size);
    const size_t idat_start = kSignature.size() + kChunkFrame + kHeaderData;
    out.resize(idat_start + kChunkFrame + bound + kChunkFrame);
    uint8_t* at = std::copy(kSignature.begin(), kSignature.end(), out.data());
    uint8_t* type = at + 4;
    at = begin_chunk(at, "IHDR", kHeaderData);
    at = put_u32(at, uint32_t(width));
    at = put_u32(at, uint32_t(height));
    *at++ = 8;  // bits per component
    *at++ = uint8_t(colour);
    *at++ = 0;  // deflate
    *at++ = 0;  // adaptive filtering, one filter byte per row
    *at++ = 0;  // not interlaced
    at = end_chunk(type, kHeaderData);

    type = at + 4;
    uint8_t* data = begin_chunk(at, "IDAT", 0);
    const size_t compressed = libdeflate_zlib_compress(compressor_.get(), filtered_.data(), filtered_size, data, bound);
    if (compressed == 0) {
        error = "cannot compress the frame as PNG";
        out.clear();
        return false;
    }
    put_u32(at, uint32_t(compressed));
    at = end_chunk(type, compressed);

    type = at + 4;
    at = begin_chunk(at, "IEND", 0);
    at = end_chunk(type, 0);
    out.resize(size_t(at - out.data()));
    return true;
}

}  // namespace lumivera
