/*
 * Encodes pictures with PngEncoder at several compression levels and reads them back with
 * read_png_file to check that the pixels survive. It also compares output sizes across levels and
 * checks that unusable input is refused with a reason in the error text. pattern builds the
 * pixels, and reversed_rows makes their bottom-first copy.
 */
#include "platform/png_encoder.h"

#include "support/temp_files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace lumivera {
namespace {

std::vector<uint8_t> pattern(int width, int height, int bytes)
{
    std::vector<uint8_t> pixels(size_t(width) * height * bytes);
    // Adding 200 to every fifth byte breaks the regular ramp, so neighbouring bytes differ in an
    // uneven way.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 13 + i / 7 + (i % 5 == 0 ? 200 : 0));
    return pixels;
}

std::vector<uint8_t> reversed_rows(const std::vector<uint8_t>& pixels, int width, int height, int bytes)
{
    // The rows are flipped in a copy, so the caller's vector stays as the expected picture.
    std::vector<uint8_t> flipped = pixels;
    flip_rows(flipped, width, height, bytes);
    return flipped;
}

TEST(PngEncoder, LibpngReadsBackTheSamePixelsAtEveryLevel)
{
    test::TempDir dir;
    const std::string path = dir.file("p.png");
    // Covers level 0, the default constructor, level 6 and level 12.
    PngEncoder encoders[] = {PngEncoder(0), PngEncoder(), PngEncoder(6), PngEncoder(12)};
    std::vector<uint8_t> png;
    for (PngEncoder& encoder : encoders) {
        // Grey comes back as 8-bit alpha, the others keep their layout.
        for (const int bits : {8, 24, 32}) {
            const int width = 37;
            const int height = 11;
            const auto pixels = pattern(width, height, bits / 8);
            for (const RowOrder order : {RowOrder::kTopFirst, RowOrder::kBottomFirst}) {
                const auto given =
                    order == RowOrder::kTopFirst ? pixels : reversed_rows(pixels, width, height, bits / 8);
                std::string error;
                ASSERT_TRUE(encoder.encode(width, height, bits, given, order, png, error)) << error;
                test::write_bytes(path, png);
                PngPicture picture;
                ASSERT_TRUE(read_png_file(path, picture, error)) << error;
                EXPECT_EQ(picture.width, width);
                EXPECT_EQ(picture.height, height);
                EXPECT_EQ(picture.bits_per_pixel, bits);
                // Both row orders are compared with the same top-first pixels.
                EXPECT_EQ(picture.pixels, pixels) << bits << " bits";
            }
        }
    }
}

TEST(PngEncoder, HigherLevelsMakeSmallerFilesOfTheSamePicture)
{
    const auto pixels = pattern(64, 64, 4);
    std::vector<size_t> sizes;
    for (const int level : {0, 1, 12}) {
        PngEncoder encoder(level);
        std::vector<uint8_t> png;
        std::string error;
        ASSERT_TRUE(encoder.encode(64, 64, 32, pixels, RowOrder::kTopFirst, png, error)) << error;
        sizes.push_back(png.size());
    }
    // Raw pixels are 64 * 64 * 4 = 16384 bytes. A stored PNG adds headers and a filter byte per
    // row, so the file is larger.
    EXPECT_GT(sizes[0], pixels.size());  // stored, not compressed
    EXPECT_LT(sizes[1], sizes[0]);
    // Less than or equal, because level 12 may produce no smaller output than level 1.
    EXPECT_LE(sizes[2], sizes[1]);
}

TEST(PngEncoder, RefusesWhatItCannotWrite)
{
    struct Case {
        int level, width, height, bits;
        size_t bytes;
        const char* message;
    };
    // A 12-bit depth is refused. 4 x 4 at 32 bits needs 64 bytes, but only 16 are given. A zero
    // width has no pixels. Levels 13 and -1 lie outside 0 to 12.
    const Case cases[] = {
        {1, 2, 2, 12, 16, "12-bit"},    {1, 4, 4, 32, 16, "no pixels"}, {1, 0, 4, 32, 16, "no pixels"},
        {13, 2, 2, 32, 16, "level 13"}, {-1, 2, 2, 32, 16, "level -1"},
    };
    for (const Case& c : cases) {
        PngEncoder encoder(c.level);
        const std::vector<uint8_t> pixels(c.bytes, 7);
        std::vector<uint8_t> png;
        std::string error;
        EXPECT_FALSE(encoder.encode(c.width, c.height, c.bits, pixels, RowOrder::kTopFirst, png, error)) << c.message;
        // The error text has to contain the expected phrase.
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace lumivera
