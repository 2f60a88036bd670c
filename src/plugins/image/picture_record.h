#pragma once

#include "core/byte_buffer.h"
#include "plugins/image/picture_block.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace lumivera {

class DemoInterfaceC;

class ChunkReaderC;
class ChunkWriterC;

// One picture of a picture importer: its pixels until they become a GL texture.
//
// Besides the pixels, a record knows its LZO1X-1 block as the document stores it (held, or where
// it lies in the document file). The block lets the picture be saved after the upload and
// uploaded again after the device dropped its textures, when the pixels themselves are long gone.
struct PictureRecord {
    std::string name;                           // never stored
    uint32_t texture = 0;                       // GL texture name, 0 before the upload
    std::shared_ptr<ByteBuffer> pixels;         // null once uploaded; restore copies share it
    std::shared_ptr<const PictureBlock> block;  // the stored LZO1X-1 block
    int32_t width = 0;
    int32_t height = 0;
    int32_t bits_per_pixel = 0;  // 8 alpha, 16, 24 RGB or 32 RGBA

    // Bytes of pixel data the size describes: width x height x (bits / 8).
    uint64_t pixel_bytes() const;
};

// Largest side and depth a stored picture may claim; anything beyond is refused unread.
inline constexpr int32_t kMaxStoredPictureSide = 16384;
inline constexpr int32_t kMaxStoredBitsPerPixel = 32;

// A record for pixels held in memory (width x height x bits/8 bytes, first row first), with its
// block compressed. Answers false when the sizes are out of range or the pixels too few.
bool make_picture_record(int32_t width, int32_t height, int32_t bits_per_pixel, std::span<const uint8_t> pixels,
                         PictureRecord& record);

enum class PictureReadResult {
    kOk,
    // The block did not decompress: the record holds what could be decoded (the rest is zero),
    // the reader is still usable and the caller reads on.
    kBadBlock,
    // A short read or a size that no document can hold: nothing allocated, the reader failed.
    kFailed,
};

// Reads one stored picture record: width, height, bits per pixel (one byte), compressed size
// and the LZO1X block. Every size is checked against the bytes left in the chunk before any
// allocation; problems are reported as messages on the reader. The block is read through
// `scratch`, which a caller reading many records keeps, and is not kept: the record finds it in
// the document file again.
PictureReadResult read_picture_record(ChunkReaderC& reader, PictureRecord& record, ByteBuffer& scratch);
PictureReadResult read_picture_record(ChunkReaderC& reader, PictureRecord& record);

// Writes the record in the same layout; returns the writer's state. A block that cannot be read
// again as it was loaded fails the writer with a message, before any of the record is written.
int write_picture_record(ChunkWriterC& writer, const PictureRecord& record);

// The picture's pixels, decoded again from its block (a short or damaged block leaves a zero
// tail, as on load). Null, with `problem` saying why, when the block cannot be read again.
std::shared_ptr<ByteBuffer> decode_picture_block(const PictureRecord& record, std::string& problem);

// GL side. A current GL ES context is required.

// Creates the picture's texture: power-of-two sides no larger than half GL_MAX_TEXTURE_SIZE,
// resampled when the sizes differ, modulated by the current colour. The pixels are freed; a
// picture without pixels is decoded again from its block (when that fails, a message box says
// why and the texture gets no image). The texture stays bound.
void upload_picture(PictureRecord& record, const DemoInterfaceC* demo);

// Deletes the picture's texture, if any.
void delete_picture_texture(PictureRecord& record);

// Sets the filters (always nearest) and the wrap mode of the bound texture from bind flags:
// clamp to edge when 0x10 is set, repeat otherwise.
void apply_texture_flags(uint32_t flags);

}  // namespace lumivera
