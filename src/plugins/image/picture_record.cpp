#include "plugins/image/picture_record.h"

#include "core/result.h"
#include "docfile/chunk_reader.h"
#include "docfile/chunk_writer.h"
#include "plugins/image/lzo_block.h"
#include "plugins/image/picture_resample.h"
#include "platform/message_box.h"

#include <algorithm>
#include "render/fixed_function.h"
#include "timeline/demo_interface.h"

#include <limits>
#include <string>

namespace lumivera {

namespace {

// Sets the reader's sticky read error with a message. No chunk holds an item of the largest
// size, so the reader's own count check always fails here.
void refuse(ChunkReaderC& reader, const std::string& message)
{
    reader.check_count(1, std::numeric_limits<uint64_t>::max(), message);
}

std::string describe(int32_t width, int32_t height, int32_t bits)
{
    return std::to_string(width) + " x " + std::to_string(height) + " x " + std::to_string(bits) + "bit";
}

bool sizes_in_range(int32_t width, int32_t height, int32_t bits)
{
    return width >= 1 && width <= kMaxStoredPictureSide && height >= 1 && height <= kMaxStoredPictureSide &&
           bits >= 0 && bits <= kMaxStoredBitsPerPixel;
}

uint32_t texture_format(int32_t bits)
{
    switch (bits) {
    case 8: return gl::kAlpha;
    case 24: return gl::kRgb;
    case 32: return gl::kRgba;
    default: return 0;  // 16-bit and other pictures get a texture name without an image
    }
}

}  // namespace

uint64_t PictureRecord::pixel_bytes() const
{
    if (width <= 0 || height <= 0 || bits_per_pixel <= 0) return 0;
    return uint64_t(width) * uint64_t(height) * uint64_t(bits_per_pixel / 8);
}

bool make_picture_record(int32_t width, int32_t height, int32_t bits_per_pixel, std::span<const uint8_t> pixels,
                         PictureRecord& record)
{
    if (!sizes_in_range(width, height, bits_per_pixel)) return false;
    PictureRecord made;
    made.width = width;
    made.height = height;
    made.bits_per_pixel = bits_per_pixel;
    const uint64_t bytes = made.pixel_bytes();
    if (pixels.size() < bytes) return false;
    made.pixels = std::make_shared<ByteBuffer>(pixels.begin(), pixels.begin() + ptrdiff_t(bytes));
    auto block = compress_lzo_block(*made.pixels);
    if (block.empty()) return false;
    made.block = std::make_shared<const PictureBlock>(ByteBuffer(block.begin(), block.end()));
    record = std::move(made);
    return true;
}

PictureReadResult read_picture_record(ChunkReaderC& reader, PictureRecord& record)
{
    ByteBuffer scratch;
    return read_picture_record(reader, record, scratch);
}

PictureReadResult read_picture_record(ChunkReaderC& reader, PictureRecord& record, ByteBuffer& scratch)
{
    int32_t width = 0;
    int32_t height = 0;
    uint8_t bits = 0;
    uint32_t compressed_size = 0;
    if (reader.read_value(width) != kOk || reader.read_value(height) != kOk || reader.read_value(bits) != kOk ||
        reader.read_value(compressed_size) != kOk) {
        reader.add_error_message("- PNG Image: a picture record ends early.");
        return PictureReadResult::kFailed;
    }

    if (!sizes_in_range(width, height, bits)) {
        refuse(reader, "- PNG Image: a picture of " + describe(width, height, bits) +
                           " is not a picture this player can hold.");
        return PictureReadResult::kFailed;
    }
    if (!reader.check_count(compressed_size, 1,
                            "- PNG Image: a compressed picture of " + std::to_string(compressed_size) +
                                " bytes runs past the end of its chunk."))
        return PictureReadResult::kFailed;

    PictureRecord read;
    read.width = width;
    read.height = height;
    read.bits_per_pixel = bits;
    const uint64_t expected = read.pixel_bytes();
    // A small block cannot expand into a large picture: a size beyond reach is a lie, refused
    // before the pixel buffer is allocated.
    if (expected > lzo_max_expansion(compressed_size)) {
        refuse(reader, "- PNG Image: a picture of " + describe(width, height, bits) + " cannot come from " +
                           std::to_string(compressed_size) + " compressed bytes.");
        return PictureReadResult::kFailed;
    }

    // Neither buffer is zero-filled first: the read fills the block, the decompressor the pixels.
    const uint64_t offset = reader.get_position();
    // Emptied first, so that a larger block does not copy the previous one on its way.
    scratch.clear();
    scratch.resize(compressed_size);
    if (reader.read(scratch.data(), scratch.size()) != kOk) {
        reader.add_error_message("- PNG Image: a picture record ends early.");
        return PictureReadResult::kFailed;
    }

    read.pixels = std::make_shared<ByteBuffer>(size_t(expected));
    const LzoDecodeResult decoded = decompress_lzo_block(scratch, *read.pixels);
    // A short or broken block leaves a tail: zero, so that the picture is defined.
    std::fill(read.pixels->begin() + ptrdiff_t(decoded.reached), read.pixels->end(), uint8_t{0});
    PictureReadResult result = PictureReadResult::kOk;
    if (decoded.ok) {
        if (std::shared_ptr<const SourceFile> file = reader.share_source_file())
            read.block = std::make_shared<const PictureBlock>(std::move(file), offset, scratch);
        else
            read.block = std::make_shared<const PictureBlock>(scratch);
    } else {
        reader.add_error_message("- PNG Image: the pixels of a picture of " + describe(width, height, bits) +
                                 " do not decompress.");
        // Keep a block that matches what is held, so that later saves and uploads agree.
        const std::vector<uint8_t> block_of_pixels = compress_lzo_block(*read.pixels);
        read.block = std::make_shared<const PictureBlock>(ByteBuffer(block_of_pixels.begin(), block_of_pixels.end()));
        result = PictureReadResult::kBadBlock;
    }
    record = std::move(read);
    return result;
}

int write_picture_record(ChunkWriterC& writer, const PictureRecord& record)
{
    std::shared_ptr<const PictureBlock> block = record.block;
    if (!block) {
        // Only hand-made records lack a block; their pixels are still there.
        const ByteBuffer empty;
        const ByteBuffer& pixels = record.pixels ? *record.pixels : empty;
        const std::vector<uint8_t> made = compress_lzo_block(pixels);
        block = std::make_shared<const PictureBlock>(ByteBuffer(made.begin(), made.end()));
    }
    ByteBuffer scratch;
    std::span<const uint8_t> bytes;
    std::string problem;
    if (!block->get_bytes(scratch, bytes, problem))
        return writer.fail("- PNG Image: a picture of " + describe(record.width, record.height, record.bits_per_pixel) +
                           " cannot be saved: " + problem + ".");
    const uint8_t bits = uint8_t(record.bits_per_pixel);
    writer.write_value(record.width);
    writer.write_value(record.height);
    writer.write_value(bits);
    writer.write_value(uint32_t(bytes.size()));
    writer.write(bytes.data(), bytes.size());
    return writer.get_error();
}

std::shared_ptr<ByteBuffer> decode_picture_block(const PictureRecord& record, std::string& problem)
{
    if (!record.block) {
        problem = "it has no stored block";
        return nullptr;
    }
    ByteBuffer scratch;
    std::span<const uint8_t> bytes;
    if (!record.block->get_bytes(scratch, bytes, problem)) return nullptr;
    auto pixels = std::make_shared<ByteBuffer>(size_t(record.pixel_bytes()));
    const LzoDecodeResult decoded = decompress_lzo_block(bytes, *pixels);
    std::fill(pixels->begin() + ptrdiff_t(decoded.reached), pixels->end(), uint8_t{0});
    return pixels;
}

void upload_picture(PictureRecord& record, const DemoInterfaceC* demo)
{
    FixedFunction& gl = FixedFunction::current();
    const uint32_t name = gl.gen_texture();
    record.texture = name;
    gl.bind_texture(name);
    gl.tex_env_mode(gl::kModulate);

    std::shared_ptr<ByteBuffer> pixels = std::move(record.pixels);
    const uint64_t bytes = record.pixel_bytes();
    if (!pixels && record.block) {
        // The pixels went with an earlier texture; the block still has them.
        std::string problem;
        pixels = decode_picture_block(record, problem);
        if (!pixels) {
            const std::string text = "a picture of " + describe(record.width, record.height, record.bits_per_pixel) +
                                     " cannot be shown again: " + problem + ".";
            if (demo)
                demo->show_message_box("PNG Image", text);
            else
                show_message_box("PNG Image", text);
        }
    }

    const TextureSize target = texture_size(record.width, record.height, gl.max_texture_size());
    const uint32_t format = texture_format(record.bits_per_pixel);
    if (format == 0 || !pixels || pixels->size() < bytes || bytes == 0) return;

    const int bytes_per_pixel = record.bits_per_pixel / 8;
    const uint8_t* data = pixels->data();
    std::vector<uint8_t> resampled;
    if (target.width != record.width || target.height != record.height) {
        resampled.resize(size_t(target.width) * size_t(target.height) * size_t(bytes_per_pixel));
        resample_bilinear(*pixels, record.width, record.height, resampled, target.width, target.height,
                          bytes_per_pixel);
        data = resampled.data();
    }
    // Rows are packed without padding; GL would otherwise expect 4-byte aligned rows and read
    // past the end of narrow RGB and alpha pictures. Uploads happen while effects draw, so the
    // alignment goes back to what the caller had.
    const int alignment = gl.get_unpack_alignment();
    gl.unpack_alignment(1);
    gl.tex_image_2d(format, target.width, target.height, data);
    gl.unpack_alignment(alignment);
}

void delete_picture_texture(PictureRecord& record)
{
    if (record.texture == 0) return;
    FixedFunction::current().delete_texture(record.texture);
    record.texture = 0;
}

void apply_texture_flags(uint32_t flags)
{
    FixedFunction& gl = FixedFunction::current();
    gl.texture_sampling(gl::kNearest, (flags & 0x10) ? gl::kClampToEdge : gl::kRepeat);
}

}  // namespace lumivera
