/*
 * Turns the encoded bytes of a model's texture into a PngPicture: decode_texture picks PNG or JPEG
 * from the leading bytes and hands them to that format's decoder. PNG goes through libpng's
 * simplified in-memory API and comes out RGB or RGBA, by whether the source has alpha; JPEG goes
 * through libjpeg and always comes out as 3-byte RGB. Both decoders check the picture's size
 * against kMaxPictureSide before any pixel buffer is allocated. On failure each path returns false
 * and sets error to a message that begins with the texture's name.
 */
#include "plugins/scene3d/import/texture_decode.h"

#include <png.h>
// jpeglib.h needs FILE and size_t declared before it.
#include <cstdio>
#include <jpeglib.h>

#include <csetjmp>
#include <cstring>
#include <memory>

namespace lumivera {

namespace {

// Both sides must be from 1 to kMaxPictureSide inclusive, so a zero-sized picture fails as well.
bool size_fits(uint32_t width, uint32_t height)
{
    return width >= 1 && height >= 1 && width <= uint32_t(kMaxPictureSide) && height <= uint32_t(kMaxPictureSide);
}

// Returns true without touching error when the size fits; otherwise it fills error and returns
// false.
bool check_size(uint32_t width, uint32_t height, const std::string& name, std::string& error)
{
    if (size_fits(width, height)) return true;
    error = name + ": texture of " + std::to_string(width) + " x " + std::to_string(height) +
            " pixels is too large (at most " + std::to_string(kMaxPictureSide) + " on a side)";
    return false;
}

bool decode_png(std::span<const uint8_t> bytes, const std::string& name, PngPicture& picture, std::string& error)
{
    png_image image;
    // The simplified API needs a zeroed png_image with its version set before the first call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    // png_image_free runs on every return: after a failed begin, after a failed finish and after
    // success.
    const std::unique_ptr<png_image, void (*)(png_image*)> guard(&image, png_image_free);
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        error = name + ": not a readable PNG texture (" + image.message + ")";
        return false;
    }
    if (!check_size(image.width, image.height, name, error)) return false;
    const bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    // Asking for RGB or RGBA makes libpng convert grey, palette and 16-bit sources to 8 bits per
    // channel in that layout.
    image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    const int bits = alpha ? 32 : 24;
    // Example: 100 × 50 pixels with alpha need 100 × 50 × 4 = 20000 bytes.
    std::vector<uint8_t> pixels(size_t(image.width) * image.height * size_t(bits / 8));
    // A row stride of 0 makes libpng use the packed row size with rows top first; these formats
    // need neither a background nor a colour map.
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        error = name + ": broken PNG texture (" + image.message + ")";
        return false;
    }
    picture = {int(image.width), int(image.height), bits, std::move(pixels)};
    return true;
}

// libjpeg reports fatal errors through a callback that must not return: it jumps back here.
struct JpegErrors {
    // Must stay the first member, because jpeg_fail casts the error-manager pointer libjpeg holds
    // back to the whole struct.
    jpeg_error_mgr manager;
    std::jmp_buf back;
    char message[JMSG_LENGTH_MAX];
};

// Formats libjpeg's message into errors->message before jumping, because decode_jpeg builds its
// error string from that buffer after the jump.
void jpeg_fail(j_common_ptr info)
{
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    info->err->format_message(info, errors->message);
    std::longjmp(errors->back, 1);
}

enum class JpegOutcome { kDecoded, kBroken, kBadSize, kNotRgb };

// Kept apart from decode_jpeg, and free of anything with a destructor (even the strings of a
// message), so that nothing lives across the setjmp.
JpegOutcome decode_jpeg_into(std::span<const uint8_t> bytes, jpeg_decompress_struct& info, JpegErrors& errors,
                             std::vector<uint8_t>& pixels)
{
    // setjmp returns 0 on the first pass; after jpeg_fail's longjmp it returns 1 and the decode
    // reports kBroken.
    if (setjmp(errors.back)) return JpegOutcome::kBroken;
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    // With TRUE, a stream that holds no image is a fatal error and goes through jpeg_fail.
    jpeg_read_header(&info, TRUE);
    // Checked on the header's size, before start_decompress and before the pixel buffer is sized.
    if (!size_fits(info.image_width, info.image_height)) return JpegOutcome::kBadSize;
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    // The row arithmetic below assumes exactly three bytes per pixel.
    if (info.output_components != 3) return JpegOutcome::kNotRgb;
    pixels.resize(size_t(info.output_width) * info.output_height * 3);
    while (info.output_scanline < info.output_height) {
        // Each scanline goes to its row's offset: at 640 pixels wide, row 10 starts at 10 × 640 ×
        // 3 = 19200 bytes.
        JSAMPROW row = pixels.data() + size_t(info.output_scanline) * info.output_width * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    return JpegOutcome::kDecoded;
}

bool decode_jpeg(std::span<const uint8_t> bytes, const std::string& name, PngPicture& picture, std::string& error)
{
    // Value-initialised, so the output size read after the call is defined even when decoding
    // stopped early.
    jpeg_decompress_struct info{};
    JpegErrors errors;
    info.err = jpeg_std_error(&errors.manager);
    // Replaces libjpeg's default error_exit, which ends the process, with the jump back into
    // decode_jpeg_into.
    errors.manager.error_exit = jpeg_fail;
    std::vector<uint8_t> pixels;
    const JpegOutcome outcome = decode_jpeg_into(bytes, info, errors, pixels);
    const int width = int(info.output_width);
    const int height = int(info.output_height);
    switch (outcome) {
    case JpegOutcome::kDecoded: break;
    case JpegOutcome::kBroken: error = name + ": broken JPEG texture (" + errors.message + ")"; break;
    // check_size only builds the message here: the size is already known not to fit.
    case JpegOutcome::kBadSize: check_size(info.image_width, info.image_height, name, error); break;
    case JpegOutcome::kNotRgb: error = name + ": JPEG texture that does not decode to RGB"; break;
    }
    // Runs for every outcome, releasing libjpeg's memory whether or not decoding finished.
    jpeg_destroy_decompress(&info);
    if (outcome != JpegOutcome::kDecoded) return false;
    picture = {width, height, 24, std::move(pixels)};
    return true;
}

}  // namespace

bool decode_texture(std::span<const uint8_t> bytes, const std::string& name, PngPicture& picture, std::string& error)
{
    // These are the first four bytes of the PNG signature; the JPEG test below matches a
    // start-of-image marker followed by the first byte of the next marker.
    static constexpr uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G'};
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), kPngSignature, 4) == 0)
        return decode_png(bytes, name, picture, error);
    if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
        return decode_jpeg(bytes, name, picture, error);
    // Input too short for either test also ends here.
    error = name + ": texture is neither PNG nor JPEG";
    return false;
}

}  // namespace lumivera
