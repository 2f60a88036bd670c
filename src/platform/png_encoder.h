#pragma once

#include "platform/png_file.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

struct libdeflate_compressor;

namespace lumivera {

// Compresses rendered frames as PNG files, several times faster than libpng at its default
// settings: every row is filtered by its difference to the row above (PNG's "Up" filter, cheap and
// as good as libpng's adaptive choice on rendered pictures) and all rows are compressed in one
// piece by libdeflate. The compressor and the buffers are kept, so that encoding frame after
// frame of one size allocates nothing after the first. One encoder per thread.
class PngEncoder {
public:
    // libdeflate's levels: 0 stores the rows uncompressed, 1 is the fastest compression, 6 close
    // to zlib's default, 12 the smallest files and the slowest.
    static constexpr int kMinLevel = 0;
    static constexpr int kMaxLevel = 12;
    // On a 1280x720 showcase frame about 6 times faster than libpng's defaults, the file 12 %
    // larger (README, "Rendering").
    static constexpr int kDefaultLevel = 1;

    explicit PngEncoder(int level = kDefaultLevel);
    ~PngEncoder();
    PngEncoder(const PngEncoder&) = delete;
    PngEncoder& operator=(const PngEncoder&) = delete;

    // Pixels of 8 (grey), 16 (grey and alpha), 24 (RGB) or 32 (RGBA) bits, rows in the order
    // `rows` says; the file starts with the top row. `out` is resized and keeps its capacity.
    // False with one line in `error`.
    bool encode(int width, int height, int bits_per_pixel, std::span<const uint8_t> pixels, RowOrder rows,
                std::vector<uint8_t>& out, std::string& error);

private:
    struct CompressorDeleter {
        void operator()(libdeflate_compressor* compressor) const;
    };

    int level_;
    std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor_;
    std::vector<uint8_t> filtered_;
};

}  // namespace lumivera
