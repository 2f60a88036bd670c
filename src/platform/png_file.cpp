/*
 * Reads and writes PNG pictures with libpng's simplified png_image interface. Reading loads the
 * whole file into memory under a size limit, checks the sides against kMaxPictureSide, and asks
 * libpng to convert to one of three 8-bit layouts. Writing to a file and encoding in memory share
 * describe_pixels for the argument checks and the format, and row_stride for the row order. Once
 * an image is set up, a PngImageGuard frees libpng's state on every return path.
 */
#include "platform/png_file.h"

#include "platform/asset_file.h"
#include "platform/atomic_file.h"

#include <png.h>

#include <algorithm>
#include <cstring>

namespace lumivera {

namespace {

// Frees what libpng holds for an image, whichever way reading ends.
struct PngImageGuard {
    png_image* image;
    ~PngImageGuard() { png_image_free(image); }
};

}  // namespace

bool read_png_file(const std::string& path, PngPicture& picture, std::string& error)
{
    std::vector<uint8_t> bytes;
    if (!read_asset_file(path, kMaxPictureFileBytes, bytes, error)) return false;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    // Placed before the first libpng call, so every later return frees what libpng allocated.
    PngImageGuard guard{&image};
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        error = path + ": not a readable PNG file (" + image.message + ")";
        return false;
    }
    if (image.width < 1 || image.height < 1 || image.width > uint32_t(kMaxPictureSide) ||
        image.height > uint32_t(kMaxPictureSide)) {
        error = path + ": picture of " + std::to_string(image.width) + " x " + std::to_string(image.height) +
                " pixels is too large (at most " + std::to_string(kMaxPictureSide) + " on a side)";
        return false;
    }
    const bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    const bool colour = (image.format & PNG_FORMAT_FLAG_COLOR) != 0;
    // Alpha in any form wins: a grey-and-alpha file also becomes 32-bit RGBA, while grey without
    // alpha becomes 8-bit.
    int bits = 32;
    if (!alpha) bits = colour ? 24 : 8;
    image.format = bits == 32 ? PNG_FORMAT_RGBA : bits == 24 ? PNG_FORMAT_RGB : PNG_FORMAT_GRAY;

    // The side limit above keeps this at most 16384 x 16384 x 4 bytes, 1 GiB.
    std::vector<uint8_t> pixels(size_t(image.width) * image.height * size_t(bits / 8));
    // A row stride of 0 lets libpng use the packed width of the requested format.
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        error = path + ": broken PNG data (" + image.message + ")";
        return false;
    }
    picture.width = int(image.width);
    picture.height = int(image.height);
    picture.bits_per_pixel = bits;
    picture.pixels = std::move(pixels);
    return true;
}

namespace {
// Checks the arguments and describes the pixels to libpng; false with the reason otherwise.
bool describe_pixels(const std::string& name, int width, int height, int bits_per_pixel,
                     std::span<const uint8_t> pixels, png_image& image, std::string& error)
{
    png_uint_32 format = 0;
    switch (bits_per_pixel) {
    case 8: format = PNG_FORMAT_GRAY; break;
    case 16: format = PNG_FORMAT_GA; break;
    case 24: format = PNG_FORMAT_RGB; break;
    case 32: format = PNG_FORMAT_RGBA; break;
    default: error = name + ": cannot write " + std::to_string(bits_per_pixel) + "-bit pixels as PNG"; return false;
    }
    // The buffer may be longer than needed; only a shorter one is refused.
    if (width < 1 || height < 1 || pixels.size() < size_t(width) * size_t(height) * size_t(bits_per_pixel / 8)) {
        error = name + ": no pixels to write";
        return false;
    }
    // The simplified interface needs a zeroed image with its version set before use.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = format;
    return true;
}

// A negative stride makes libpng walk the buffer from its last row upwards.
png_int_32 row_stride(int width, int bits_per_pixel, RowOrder rows)
{
    const png_int_32 stride = png_int_32(width * (bits_per_pixel / 8));
    // For 640 pixels at 24 bits the stride is 1920, or -1920 when the buffer holds the bottom row
    // first.
    return rows == RowOrder::kTopFirst ? stride : -stride;
}
}  // namespace

bool write_png_file(const std::string& path, int width, int height, int bits_per_pixel, std::span<const uint8_t> pixels,
                    RowOrder rows, std::string& error)
{
    png_image image;
    if (!describe_pixels(path, width, height, bits_per_pixel, pixels, image, error)) return false;
    PngImageGuard guard{&image};
    std::string problem;
    const bool written = write_atomically(
        path,
        [&](const std::string& temporary) {
            if (png_image_write_to_file(&image, temporary.c_str(), 0, pixels.data(),
                                        row_stride(width, bits_per_pixel, rows), nullptr))
                return true;
            error = path + ": cannot write PNG (" + image.message + ")";
            return false;
        },
        problem);
    // A message from write_atomically replaces the one the callback set; with none, the callback's
    // message stays.
    if (!written && !problem.empty()) error = problem;
    return written;
}

bool encode_png(int width, int height, int bits_per_pixel, std::span<const uint8_t> pixels, RowOrder rows,
                std::vector<uint8_t>& out, std::string& error)
{
    png_image image;
    if (!describe_pixels("frame", width, height, bits_per_pixel, pixels, image, error)) return false;
    PngImageGuard guard{&image};
    // The worst case of uncompressible pixels, so one pass always fits.
    png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(image);
    out.resize(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), row_stride(width, bits_per_pixel, rows),
                                   nullptr)) {
        error = std::string("cannot compress the frame as PNG (") + image.message + ")";
        out.clear();
        return false;
    }
    out.resize(size);
    return true;
}

void flip_rows(std::span<uint8_t> pixels, int width, int height, int bytes_per_pixel)
{
    // Fewer than two rows need no swap; bad sizes leave the pixels untouched.
    if (width < 1 || height < 2 || bytes_per_pixel < 1) return;
    const size_t row = size_t(width) * size_t(bytes_per_pixel);
    if (pixels.size() < row * size_t(height)) return;
    // The rows meet in the middle: for height 5, row 0 swaps with 4 and row 1 with 3, while row 2
    // stays.
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(pixels.begin() + ptrdiff_t(top * row), pixels.begin() + ptrdiff_t((top + 1) * row),
                         pixels.begin() + ptrdiff_t(bottom * row));
}

}  // namespace lumivera
