/*
 * Checks the PNG importable against its document chunks and its GL textures. The first fixture
 * writes hand-built or saved chunks inside one enclosing chunk and loads them back through a
 * ChunkReaderC it keeps, so a test can still read the reader's error count after a failed load.
 * Each picture is stored as an LZO block behind a width, a height, a bit depth and a block size,
 * and the tests cover replacement, corruption and refused sizes of those records. The second
 * fixture makes a headless GL context for each renderer and a demo interface over a device
 * context, so upload, binding, loss and restore of textures can be watched through GL itself.
 */
#include "plugins/image/png_image.h"

#include "core/class_registry.h"
#include "core/device_context.h"
#include "docfile/chunk_reader.h"
#include "docfile/chunk_writer.h"
#include "plugins/image/lzo_block.h"
#include "support/headless_gl.h"
#include "support/temp_files.h"
#include "support/test_classes.h"
#include "timeline/demo_interface.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace lumivera {
namespace {

using ImagePtr = std::unique_ptr<PngImageC, ReleaseObject>;

// Fills n bytes from each position and a seed, so pictures built with different seeds differ. The
// i >> 4 term adds 1 for every 16 bytes: for i = 16 and seed 0 the value is 464 + 1 = 465, kept as
// 209.
std::vector<uint8_t> bytes_pattern(size_t n, int seed)
{
    std::vector<uint8_t> data(n);
    for (size_t i = 0; i < n; ++i) data[i] = uint8_t(i * 29 + seed * 101 + (i >> 4));
    return data;
}

// Writes the importable's chunks (as its file entry holds them) and loads them into `into`.
class PngImageTest : public ::testing::Test {
protected:
    // Returns the path of a new document whose single chunk holds whatever fill writes. The checks
    // are EXPECT rather than ASSERT because gtest's ASSERT cannot return from a function that
    // returns a value.
    std::string write(const std::function<void(ChunkWriterC&)>& fill)
    {
        const std::string path = dir_.file("image.dmo");
        ChunkWriterC writer;
        EXPECT_EQ(writer.open(path.c_str(), kDocumentMagic), kOk);
        writer.begin_chunk(0x7777, 1);  // stands for the file entry
        fill(writer);
        writer.end_chunk();
        EXPECT_EQ(writer.close(), kOk);
        return path;
    }
    // Enters the enclosing chunk before handing the reader to PngImageC::load, so the importable
    // reads its own chunks from inside it. The status returned is load's own.
    int load(const std::string& path, PngImageC& into)
    {
        reader_ = std::make_unique<ChunkReaderC>();
        EXPECT_EQ(reader_->open(path.c_str(), kDocumentMagic), kOk);
        EXPECT_EQ(reader_->open_chunk(), kOk);
        return into.load(*reader_);
    }
    // Lays out one picture record as the loader reads it: int32 width, int32 height, one byte of
    // bits per pixel, a uint32 block size, then that many block bytes.
    static void write_record(ChunkWriterC& w, int32_t width, int32_t height, uint8_t bits,
                             const std::vector<uint8_t>& block)
    {
        w.write_value(width);
        w.write_value(height);
        w.write_value(bits);
        w.write_value(uint32_t(block.size()));
        w.write(block.data(), block.size());
    }

    test::TempDir dir_;
    // Replaced on each load, so after a load it always belongs to the file just read.
    std::unique_ptr<ChunkReaderC> reader_;
};

TEST_F(PngImageTest, IsRegisteredAsAPictureImporter)
{
    const ClassDescriptorC& d = PngImageC::descriptor();
    EXPECT_EQ(d.get_kind(), 2);
    EXPECT_EQ(d.get_class_id(), (ClassId{0xD73ABC0C, 0x9DF34452}));
    EXPECT_EQ(d.get_super_class_id(), (ClassId{0, 0x02000001}));
    EXPECT_STREQ(d.get_name(), "PNG Image");
    EXPECT_STREQ(d.get_description(), "Importer for Portable Network Graphics (PNG) images");
    EXPECT_STREQ(d.get_help_file(), "res://PNGhelp.html");
    EXPECT_STREQ(d.get_extension(0), "PNG");
    // The descriptor lists one extension; index 1 already returns nullptr.
    EXPECT_EQ(d.get_extension(1), nullptr);
    EXPECT_EQ(d.get_required_device(0), (ClassId{0, 0x2710}));

    ClassRegistryC registry;
    registry.register_class(&d);
    ImagePtr image(registry.create_as<PngImageC>(d.get_class_id()));
    ASSERT_TRUE(image);
    EXPECT_STREQ(image->get_class_name(), "PNG Image");
    EXPECT_EQ(image->get_default_effect_class_id(), (ClassId{0, 0x64}));
    EXPECT_EQ(image->get_duration(), -1);
    EXPECT_TRUE(image->import_file("anything.png"));
}

TEST_F(PngImageTest, SavesAndLoadsASequence)
{
    PngImageC saved;
    // A 300-character name is saved and comes back cut to its first 255 characters.
    saved.set_file_name(std::string(300, 'f'));
    ASSERT_TRUE(saved.add_picture(16, 8, 32, bytes_pattern(16 * 8 * 4, 1)));
    ASSERT_TRUE(saved.add_picture(5, 3, 24, bytes_pattern(5 * 3 * 3, 2)));
    ASSERT_TRUE(saved.add_picture(7, 7, 8, bytes_pattern(7 * 7, 3)));
    const std::string path = write([&](ChunkWriterC& w) { EXPECT_EQ(saved.save(w), kOk); });

    PngImageC loaded;
    // kEnd means the reader ran out of chunks with no error; this is how a complete load reports
    // itself here.
    EXPECT_EQ(load(path, loaded), kEnd);
    EXPECT_EQ(std::string(loaded.get_file_name()), std::string(255, 'f'));
    ASSERT_EQ(loaded.get_picture_count(), 3);
    for (int i = 0; i < 3; ++i) {
        const PictureRecord* a = saved.get_picture(i);
        const PictureRecord* b = loaded.get_picture(i);
        EXPECT_EQ(b->width, a->width);
        EXPECT_EQ(b->height, a->height);
        EXPECT_EQ(b->bits_per_pixel, a->bits_per_pixel);
        // Comparing decoded bytes checks that the LZO blocks survive the round trip, not only the
        // record headers.
        EXPECT_EQ(loaded.decode_picture(i), saved.decode_picture(i));
    }
    // The size queries describe the first picture.
    EXPECT_EQ(loaded.get_width(), 16.0f);
    EXPECT_EQ(loaded.get_height(), 8.0f);
    EXPECT_EQ(loaded.get_pixel_width(), 16);
    EXPECT_EQ(loaded.get_data_width(), 16);
    EXPECT_EQ(loaded.get_bits_per_pixel(), 32);
    ASSERT_NE(loaded.get_pixels(), nullptr);
    EXPECT_EQ(std::memcmp(loaded.get_pixels(), bytes_pattern(16 * 8 * 4, 1).data(), 16 * 8 * 4), 0);
    EXPECT_EQ(loaded.get_info(), BBox2C({0, 0}, {1, 1}));
}

TEST_F(PngImageTest, LaterPictureChunksReplaceEarlierOnes)
{
    // The blocks are compressed directly rather than through add_picture, so the chunks can be
    // written by hand.
    const auto one = compress_lzo_block(bytes_pattern(4 * 4 * 3, 1));
    const auto two = compress_lzo_block(bytes_pattern(2 * 2 * 4, 2));
    const std::string path = write([&](ChunkWriterC& w) {
        // Chunk 0x3000 version 1 carries a count and then that many records. Here it yields two
        // 4x4 pictures, which the later 0x2000 chunk discards.
        w.begin_chunk(0x3000, 1);
        w.write_value(int32_t{2});
        write_record(w, 4, 4, 24, one);
        write_record(w, 4, 4, 24, one);
        w.end_chunk();
        // A version 1 chunk 0x2000 holds a single record with no count and replaces every picture
        // read so far, leaving one 2x2 picture.
        w.begin_chunk(0x2000, 1);
        write_record(w, 2, 2, 32, two);
        w.end_chunk();
        w.begin_chunk(0x2000, 2);  // another version: skipped
        write_record(w, 4, 4, 24, one);
        w.end_chunk();
        // Chunk 0x1000 carries the file name as a string.
        w.begin_chunk(0x1000, 1);
        w.write_string("logo.png");
        w.end_chunk();
    });
    PngImageC image;
    EXPECT_EQ(load(path, image), kEnd);
    ASSERT_EQ(image.get_picture_count(), 1);
    EXPECT_EQ(image.get_pixel_width(), 2);
    EXPECT_STREQ(image.get_file_name(), "logo.png");

    // A zero or negative count loads nothing without failing. Every query then falls back: sizes
    // are 0, there are no pixels, and asking for picture 5 leaves the current index at 0.
    for (int32_t count : {0, -3}) {
        const std::string empty = write([&](ChunkWriterC& w) {
            w.begin_chunk(0x3000, 1);
            w.write_value(count);
            w.end_chunk();
        });
        PngImageC none;
        EXPECT_EQ(load(empty, none), kEnd);
        EXPECT_EQ(none.get_picture_count(), 0);
        EXPECT_EQ(none.get_width(), 0.0f);
        EXPECT_EQ(none.get_pixel_height(), 0);
        EXPECT_EQ(none.get_pixels(), nullptr);
        none.set_current_picture(5);
        EXPECT_EQ(none.get_current_picture(), 0);
        EXPECT_STREQ(none.get_info_text(), "ARG!");
    }
}

TEST_F(PngImageTest, BadBlocksFailTheLoadAfterTheWholeChunk)
{
    const auto good = compress_lzo_block(bytes_pattern(8 * 8 * 3, 1));
    std::vector<uint8_t> bad = good;
    // Flipping every second byte from index 2 onward keeps the block's length, so the record still
    // reads in full and the failure can only come from its content.
    for (size_t i = 2; i < bad.size(); i += 2) bad[i] ^= 0xA5;
    const std::string path = write([&](ChunkWriterC& w) {
        w.begin_chunk(0x3000, 1);
        w.write_value(int32_t{3});
        write_record(w, 8, 8, 24, good);
        write_record(w, 8, 8, 24, bad);
        write_record(w, 8, 8, 24, good);
        w.end_chunk();
        w.begin_chunk(0x1000, 1);
        w.write_string("after.png");
        w.end_chunk();
    });
    PngImageC image;
    // The load reports kReadError yet keeps all three records, so the third block, read after the
    // bad one, still decodes to its pattern.
    EXPECT_EQ(load(path, image), kReadError);
    EXPECT_EQ(image.get_picture_count(), 3);
    EXPECT_EQ(image.decode_picture(2), bytes_pattern(8 * 8 * 3, 1));
    EXPECT_GE(reader_->get_error_message_count(), 1);
    // The load stopped after the failing chunk.
    EXPECT_STREQ(image.get_file_name(), "");
}

TEST_F(PngImageTest, HostileCountsAndSizesAreRefusedBeforeAllocating)
{
    // A 4-byte picture, compressed; each case below pairs it, or nothing at all, with a header
    // that promises more.
    const auto tiny = compress_lzo_block(bytes_pattern(4, 1));
    struct Case {
        const char* what;
        std::function<void(ChunkWriterC&)> fill;
    };
    const std::vector<Case> cases = {
        {"huge count",
         [&](ChunkWriterC& w) {
             // A count of 2147483647 with one record behind it has to be refused before storage
             // for that many records is reserved.
             w.write_value(int32_t{0x7FFFFFFF});
             write_record(w, 2, 2, 8, tiny);
         }},
        {"count beyond the records",
         [&](ChunkWriterC& w) {
             w.write_value(int32_t{2});
             write_record(w, 2, 2, 8, tiny);
         }},
        {"lying size",
         [&](ChunkWriterC& w) {
             w.write_value(int32_t{1});
             // 16000 x 16000 x 32 bits declares 1,024,000,000 bytes, while the block decodes to 4.
             write_record(w, 16000, 16000, 32, tiny);
         }},
        {"cut record",
         [&](ChunkWriterC& w) {
             w.write_value(int32_t{1});
             // Only the width is written, so the record ends inside its header.
             w.write_value(int32_t{2});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = write([&](ChunkWriterC& w) {
            w.begin_chunk(0x3000, 1);
            c.fill(w);
            w.end_chunk();
        });
        PngImageC image;
        EXPECT_EQ(load(path, image), kReadError);
        EXPECT_GE(reader_->get_error_message_count(), 1);
        // At most the one complete record may have been kept before the refusal.
        EXPECT_LE(image.get_picture_count(), 1);
    }
}

TEST_F(PngImageTest, SequencesSelectPicturesModuloTheirCount)
{
    PngImageC image;
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(image.add_picture(2, 2, 8, bytes_pattern(4, i)));
    struct Case {
        int index, expected;
    };
    // Indices are taken as unsigned: -1 is 4294967295, which 3 divides.
    for (const Case& c : {Case{7, 1}, Case{3, 0}, Case{2, 2}, Case{-1, 0}, Case{-2, 2}}) {
        // -2 becomes 4294967294, whose remainder by 3 is 2; 7 gives 1, and 3 wraps to 0.
        image.set_current_picture(c.index);
        EXPECT_EQ(image.get_current_picture(), c.expected) << c.index;
    }
}

TEST_F(PngImageTest, InfoTextNamesTheCurrentPicture)
{
    PngImageC image;
    ASSERT_TRUE(image.add_picture(320, 200, 24, std::vector<uint8_t>(320 * 200 * 3, 9)));
    ASSERT_TRUE(image.add_picture(4, 2, 8, bytes_pattern(8, 0)));
    ASSERT_TRUE(image.add_picture(3, 3, 32, bytes_pattern(36, 0)));
    ASSERT_TRUE(image.add_picture(3, 1, 16, bytes_pattern(6, 0)));
    // The label follows the bit depth: 8 is ALPHA, 32 is RGBA, and both 24 and 16 are RGB.
    const char* expected[] = {"RGB 320 x 200 x 24bit", "ALPHA 4 x 2 x 8bit", "RGBA 3 x 3 x 32bit", "RGB 3 x 1 x 16bit"};
    for (int i = 0; i < 4; ++i) {
        image.set_current_picture(i);
        EXPECT_STREQ(image.get_info_text(), expected[i]);
    }
}

// GL side: a headless context, and a demo interface whose device context may hold the device.
class PngImageGlTest : public test::RendererTest {
protected:
    // Every GL test needs the context made in the initialiser below, so a failed open stops the
    // test before it runs.
    void SetUp() override { ASSERT_TRUE(gl_); }

    // Whether a name still names a texture is no state the seam records; both GL ES versions
    // answer it.
    static bool is_texture(uint32_t name) { return name != 0 && glIsTexture(name) == GL_TRUE; }
    static uint32_t bound_texture() { return FixedFunction::current().get_bound_texture(); }

    // The GL context the pictures upload into, current while the fixture lives.
    test::DevicePtr gl_ = open_device(64, 64, 64.0f, 64.0f);
    // Starts empty; a test adds a graphics device to it to let uploads happen.
    DeviceContextC devices_;
    // Only the device context is given; the other three arguments stay null.
    DemoInterfaceC demo_{nullptr, nullptr, &devices_, nullptr};
};

TEST_P(PngImageGlTest, InitialiseUploadsEveryPictureWhenTheDeviceIsThere)
{
    PngImageC image;
    ASSERT_TRUE(image.add_picture(100, 70, 24, bytes_pattern(100 * 70 * 3, 1)));
    ASSERT_TRUE(image.add_picture(256, 256, 32, bytes_pattern(256 * 256 * 4, 2)));

    // Without a demo interface nothing happens; without the device nothing is uploaded.
    image.initialise(1, nullptr);
    image.initialise(1, &demo_);
    EXPECT_EQ(image.get_picture(0)->texture, 0u);
    EXPECT_NE(image.get_pixels(), nullptr);

    devices_.add(new test::TestGraphicsDeviceC());
    image.initialise(1, nullptr);  // keeps the stored interface
    EXPECT_TRUE(is_texture(image.get_picture(0)->texture));
    EXPECT_TRUE(is_texture(image.get_picture(1)->texture));
    // Once every picture is a texture the pixel copy is let go, while the size queries still
    // answer from the first picture.
    EXPECT_EQ(image.get_pixels(), nullptr);
    EXPECT_EQ(image.get_pixel_width(), 100);
    EXPECT_EQ(image.get_pixel_height(), 70);
    EXPECT_EQ(image.get_bits_per_pixel(), 24);
}

TEST_P(PngImageGlTest, BindUploadsOnDemandAndBindsTheCurrentPicture)
{
    PngImageC image;
    ASSERT_TRUE(image.add_picture(4, 4, 24, bytes_pattern(48, 1)));
    ASSERT_TRUE(image.add_picture(4, 4, 24, bytes_pattern(48, 2)));
    image.set_current_picture(1);
    // Binding uploads only the current picture, index 1, and leaves picture 0 without a texture.
    image.bind_texture(nullptr, 0, 0x30);
    EXPECT_EQ(image.get_picture(0)->texture, 0u);
    ASSERT_TRUE(is_texture(image.get_picture(1)->texture));
    EXPECT_EQ(bound_texture(), image.get_picture(1)->texture);
    // The seam keeps no record of texture parameters; both GL ES versions answer them.
    GLint wrap = 0;
    glGetTexParameteriv(gl::kTexture2D, gl::kTextureWrapS, &wrap);
    EXPECT_EQ(wrap, GLint(gl::kClampToEdge));

    // Unbinding first makes the later check show that an image with no pictures binds nothing,
    // rather than leaving an earlier texture bound.
    FixedFunction::current().bind_texture(0);
    PngImageC empty;
    empty.bind_texture(nullptr, 0, 0x30);
    EXPECT_EQ(bound_texture(), 0u);
}

TEST_P(PngImageGlTest, DroppedTexturesAreMadeAgainFromTheStoredPixels)
{
    auto* device = new test::TestGraphicsDeviceC();
    devices_.add(device);
    PngImageC image;
    ASSERT_TRUE(image.add_picture(8, 8, 32, bytes_pattern(256, 1)));
    // The device is already present, so this first initialise uploads the one picture.
    image.initialise(1, &demo_);
    const uint32_t first = image.get_picture(0)->texture;
    ASSERT_TRUE(is_texture(first));

    // Reason 2 drops the textures only when the device says it lost them (state 2).
    image.initialise(2, nullptr);
    // The device is still in its initial state, so the texture survives.
    EXPECT_EQ(image.get_picture(0)->texture, first);
    device->set_state(2);
    image.initialise(2, nullptr);
    EXPECT_EQ(image.get_picture(0)->texture, 0u);
    // The name is deleted in GL, not only forgotten by the picture.
    EXPECT_FALSE(is_texture(first));
    // Reason 1 uploads again through the interface stored by the first initialise.
    image.initialise(1, nullptr);
    EXPECT_TRUE(is_texture(image.get_picture(0)->texture));
    // The pixels are still those of the document.
    EXPECT_EQ(image.decode_picture(0), bytes_pattern(256, 1));
}

TEST_P(PngImageGlTest, RestoreCopiesShareTexturesWithoutDeletingThem)
{
    PngImageC image;
    ASSERT_TRUE(image.add_picture(4, 4, 24, bytes_pattern(48, 1)));
    image.bind_texture(nullptr, 0, 0x30);
    const uint32_t texture = image.get_picture(0)->texture;

    // The copy holds the same texture name, not a new upload.
    EditableObjectC* copy = image.make_restore_copy();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(static_cast<PngImageC*>(copy)->get_picture(0)->texture, texture);
    image.restore(copy);  // undoing an edit that changed nothing
    // Releasing the copy after restore leaves the shared name alive, so neither object deletes a
    // texture the other still uses.
    copy->release();
    EXPECT_TRUE(is_texture(texture));
    EXPECT_EQ(image.get_picture(0)->texture, texture);

    // Copying an importable does not duplicate its pictures.
    PngImageC other;
    other.copy(&image);
    EXPECT_EQ(other.get_picture_count(), 0);
}

// Runs every GL test once for each renderer in test::kRenderers.
INSTANTIATE_TEST_SUITE_P(Renderers, PngImageGlTest, test::kRenderers, test::renderer_name_of);

}  // namespace
}  // namespace lumivera
