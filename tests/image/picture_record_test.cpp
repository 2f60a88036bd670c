/*
 * Tests how a picture record is created, written into a document chunk, and read back. That
 * includes how the reader deals with damaged or hostile data. The fixture gives each test its own
 * temporary folder. open_with writes a document with a single chunk whose contents a callback
 * supplies, then reopens it with reader_ positioned inside that chunk. Tests either write a record
 * with write_picture_record or build one by hand with write_header plus a compressed block. They
 * then check what read_picture_record returns, the pixels it leaves behind, and the reader's error
 * state.
 */
#include "plugins/image/picture_record.h"

#include "docfile/chunk_reader.h"
#include "docfile/chunk_writer.h"
#include "plugins/image/lzo_block.h"
#include "plugins/image/picture_resample.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace lumivera {
namespace {

namespace fs = std::filesystem;

// Deterministic bytes. The (i >> 6) term stops the sequence from repeating every 256 bytes. For
// example, with seed 1, byte 0 is 17 and byte 64 is (1984 + 17 + 1) mod 256 = 210.
std::vector<uint8_t> record_bytes(size_t n, int seed = 1)
{
    std::vector<uint8_t> data(n);
    for (size_t i = 0; i < n; ++i) data[i] = uint8_t(i * 31 + seed * 17 + (i >> 6));
    return data;
}

class PictureRecordTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and test name keep parallel runs and separate tests from sharing a
        // folder.
        dir_ = fs::temp_directory_path() / ("lumivera_picture_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // A document with one chunk 0x2000 whose data `fill` writes; opens it and enters the chunk.
    void open_with(const std::function<void(ChunkWriterC&)>& fill)
    {
        const std::string file = (dir_ / "doc.dmo").string();
        {
            ChunkWriterC writer;
            ASSERT_EQ(writer.open(file.c_str(), kDocumentMagic), kOk);
            // Everything fill writes goes inside this chunk, and end_chunk closes it before the
            // file is closed.
            writer.begin_chunk(0x2000, 1);
            fill(writer);
            writer.end_chunk();
            ASSERT_EQ(writer.close(), kOk);
        }
        // Replacing reader_ destroys any reader from an earlier call. That lets one test reopen
        // several documents in turn.
        reader_ = std::make_unique<ChunkReaderC>();
        ASSERT_EQ(reader_->open(file.c_str(), kDocumentMagic), kOk);
        ASSERT_EQ(reader_->open_chunk(), kOk);
    }

    fs::path dir_;
    std::unique_ptr<ChunkReaderC> reader_;
};

// Writes a record header by hand, field by field: 4-byte width and height, a 1-byte depth, and a
// 4-byte block size. The compressed block that follows is written separately, so cases can make
// the header disagree with it.
void write_header(ChunkWriterC& writer, int32_t width, int32_t height, uint8_t bits, uint32_t size)
{
    writer.write_value(width);
    writer.write_value(height);
    writer.write_value(bits);
    writer.write_value(size);
}

TEST_F(PictureRecordTest, RoundTripsThroughTheDocument)
{
    PictureRecord made;
    // 33 x 7 x 24 bits is 693 bytes. Its rows of 99 bytes are not a multiple of 4.
    const auto pixels = record_bytes(33 * 7 * 3);
    ASSERT_TRUE(make_picture_record(33, 7, 24, pixels, made));
    open_with([&](ChunkWriterC& writer) { write_picture_record(writer, made); });
    PictureRecord read;
    ASSERT_EQ(read_picture_record(*reader_, read), PictureReadResult::kOk);
    EXPECT_EQ(read.width, 33);
    EXPECT_EQ(read.height, 7);
    EXPECT_EQ(read.bits_per_pixel, 24);
    EXPECT_EQ(read.texture, 0u);
    ASSERT_TRUE(read.pixels);
    EXPECT_EQ(std::vector<uint8_t>(read.pixels->begin(), read.pixels->end()), pixels);
    // The read consumed the whole record, with nothing left over in the chunk.
    EXPECT_EQ(reader_->get_bytes_left(), 0u);
}

TEST_F(PictureRecordTest, MakeRefusesWhatCannotBeAPicture)
{
    PictureRecord record;
    // Refused in turn: a zero width, a buffer one byte short of 4*4*1 = 16, a side over the
    // maximum, and a 40-bit depth. In the last case the 5 bytes do match 1 x 1 x 5 bytes, so only
    // the depth is at fault.
    EXPECT_FALSE(make_picture_record(0, 4, 8, record_bytes(16), record));
    EXPECT_FALSE(make_picture_record(4, 4, 8, record_bytes(15), record));
    EXPECT_FALSE(make_picture_record(kMaxStoredPictureSide + 1, 1, 8, record_bytes(20000), record));
    EXPECT_FALSE(make_picture_record(1, 1, 40, record_bytes(5), record));
}

TEST_F(PictureRecordTest, ShortBlockIsAcceptedWithAZeroTail)
{
    // The block holds only 32 of the 64 bytes an 8 x 8 x 8-bit picture needs.
    const auto half = record_bytes(8 * 8 / 2);
    const auto block = compress_lzo_block(half);
    open_with([&](ChunkWriterC& writer) {
        write_header(writer, 8, 8, 8, uint32_t(block.size()));
        writer.write(block.data(), block.size());
    });
    PictureRecord read;
    ASSERT_EQ(read_picture_record(*reader_, read), PictureReadResult::kOk);
    ASSERT_EQ(read.pixels->size(), 64u);
    EXPECT_TRUE(std::equal(half.begin(), half.end(), read.pixels->begin()));
    // The missing second half comes back as zeros instead of being rejected.
    for (size_t i = 32; i < 64; ++i) EXPECT_EQ((*read.pixels)[i], 0) << i;
}

// Hostile records: each must end in an error, with a message, without a crash or a huge
// allocation. `usable` says whether the reader can read on (a bad block) or has failed.
TEST_F(PictureRecordTest, HostileRecordsAreErrors)
{
    // A valid block for a 16 x 16 x 32-bit picture, that is 1024 bytes, reused by most cases.
    const auto good = compress_lzo_block(record_bytes(16 * 16 * 4));
    struct Case {
        const char* what;
        std::function<void(ChunkWriterC&)> fill;
        PictureReadResult expected;
    };
    const std::vector<Case> cases = {
        {"header cut short",
         [](ChunkWriterC& w) {
             // Only 6 header bytes are written, where the record needs 13.
             w.write_value(int32_t{16});
             w.write_value(int16_t{16});
         },
         PictureReadResult::kFailed},
        {"block cut short",
         [&](ChunkWriterC& w) {
             write_header(w, 16, 16, 32, uint32_t(good.size()));
             w.write(good.data(), good.size() / 2);
         },
         PictureReadResult::kFailed},
        {"size beyond the chunk",
         [&](ChunkWriterC& w) {
             // The declared size is far larger than what is left in the chunk, so the reader must
             // not try to read or allocate that much.
             write_header(w, 16, 16, 32, 0xFFFFFFF0u);
             w.write(good.data(), good.size());
         },
         PictureReadResult::kFailed},
        {"width too large",
         [&](ChunkWriterC& w) {
             write_header(w, 100000, 1, 8, 3);
             w.write("\x11\0\0", 3);
         },
         PictureReadResult::kFailed},
        {"negative height",
         [&](ChunkWriterC& w) {
             write_header(w, 4, -4, 8, 3);
             w.write("\x11\0\0", 3);
         },
         PictureReadResult::kFailed},
        {"zero width",
         [&](ChunkWriterC& w) {
             write_header(w, 0, 4, 8, 3);
             w.write("\x11\0\0", 3);
         },
         PictureReadResult::kFailed},
        {"absurd depth",
         [&](ChunkWriterC& w) {
             write_header(w, 4, 4, 200, 3);
             w.write("\x11\0\0", 3);
         },
         PictureReadResult::kFailed},
        {"huge picture from a tiny block",
         [&](ChunkWriterC& w) {
             // 16384 x 16384 x 4 bytes would be 1 GiB decoded from a three-byte block. It must be
             // rejected rather than allocated.
             write_header(w, 16384, 16384, 32, 3);
             w.write("\x11\0\0", 3);
         },
         PictureReadResult::kFailed},
        {"corrupt data",
         [&](ChunkWriterC& w) {
             std::vector<uint8_t> bad = good;
             // Flips bits in every third byte from byte 4 on. The header stays consistent, so only
             // decompression can notice the damage.
             for (size_t i = 4; i < bad.size(); i += 3) bad[i] ^= 0x5A;
             write_header(w, 16, 16, 32, uint32_t(bad.size()));
             w.write(bad.data(), bad.size());
         },
         PictureReadResult::kBadBlock},
        {"more data than the picture holds",
         [&](ChunkWriterC& w) {
             // The block decodes to 1024 bytes, but the header declares an 8 x 8 x 32-bit picture
             // of 256 bytes.
             write_header(w, 8, 8, 32, uint32_t(good.size()));
             w.write(good.data(), good.size());
         },
         PictureReadResult::kBadBlock},
        {"bytes after the end marker",
         [&](ChunkWriterC& w) {
             // The declared size covers two extra zero bytes after the block.
             write_header(w, 16, 16, 32, uint32_t(good.size() + 2));
             w.write(good.data(), good.size());
             w.write("\0\0", 2);
         },
         PictureReadResult::kBadBlock},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case rewrites doc.dmo and replaces reader_, so no error state carries over from the
        // previous case.
        open_with(c.fill);
        PictureRecord record;
        EXPECT_EQ(read_picture_record(*reader_, record), c.expected);
        EXPECT_GE(reader_->get_error_message_count(), 1);
        // kFailed leaves the reader in an error state with no pixels. kBadBlock leaves it usable,
        // with a zero-filled picture of the full size.
        if (c.expected == PictureReadResult::kFailed) {
            EXPECT_EQ(reader_->get_error(), kReadError);
            EXPECT_FALSE(record.pixels);
        } else {
            // The reader reads on; the record holds a defined (zero-filled) picture.
            EXPECT_EQ(reader_->get_error(), kOk);
            ASSERT_TRUE(record.pixels);
            EXPECT_EQ(record.pixels->size(), record.pixel_bytes());
        }
    }
}

}  // namespace
}  // namespace lumivera
