/*
 * Tests the helpers that size and resample pictures for textures. texture_side picks a
 * power-of-two side from a picture side, and texture_size adds a limit based on the largest
 * texture allowed. resample_bilinear scales pixel data with 16-bit fixed-point weights, and the
 * expected values come from tracing that arithmetic. Other cases check edge handling: one-pixel
 * targets, unsupported depths, and buffers too small for their sizes.
 */
#include "plugins/image/picture_resample.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace lumivera {
namespace {

TEST(TextureSize, RoundsSidesToAPowerOfTwo)
{
    struct Case {
        int side;
        int expected;
    };
    // Sides do not simply round up: 84 and 70 become 64, 85 becomes 128, 129 becomes 128, and 320
    // becomes 256. Zero and negative sides give 1.
    for (const Case& c :
         {Case{1, 1}, Case{2, 2}, Case{3, 4}, Case{5, 8}, Case{84, 64}, Case{6, 8}, Case{70, 64}, Case{85, 128},
          Case{86, 128}, Case{90, 128}, Case{100, 128}, Case{128, 128}, Case{129, 128}, Case{200, 256}, Case{256, 256},
          Case{320, 256}, Case{0, 1}, Case{-5, 1}, Case{16384, 16384}}) {
        EXPECT_EQ(texture_side(c.side), c.expected) << c.side;
    }
}

TEST(TextureSize, LimitsEachSideToHalfTheLargestTexture)
{
    struct Case {
        int width, height, max_size, tw, th;
    };
    // Each side is at most half of max_size. With 128, the 100 x 70 picture becomes 64 x 64
    // instead of 128 x 64, and 2048 is cut to 1024. A max_size of 0 or 1 still gives a 1 x 1
    // texture.
    for (const Case& c : {Case{100, 70, 1024, 128, 64}, Case{100, 70, 128, 64, 64}, Case{256, 256, 1024, 256, 256},
                          Case{2048, 16, 2048, 1024, 16}, Case{64, 64, 0, 1, 1}, Case{64, 64, 1, 1, 1}}) {
        const TextureSize size = texture_size(c.width, c.height, c.max_size);
        EXPECT_EQ(size.width, c.tw);
        EXPECT_EQ(size.height, c.th);
    }
}

TEST(Resample, FullIntensityLosesTwoSteps)
{
    const std::vector<uint8_t> white(4 * 4 * 3, 255);
    std::vector<uint8_t> out(8 * 2 * 3, 0);
    resample_bilinear(white, 4, 4, out, 8, 2, 3);
    // Both passes multiply by 65535 and then shift right by 16. So 255 becomes 254 and then 253.
    for (uint8_t v : out) EXPECT_EQ(v, 253);
}

TEST(Resample, InterpolatesBetweenNeighbours)
{
    // One row 0, 200 stretched to three columns: the middle weight is 0x8000.
    const std::vector<uint8_t> row{0, 200, 0, 200};
    std::vector<uint8_t> out(3 * 2);
    resample_bilinear(row, 2, 2, out, 3, 2, 1);
    // top = (0 * 32767 + 200 * 32768) >> 16 = 100; result = (100 * 0 + 100 * 65535) >> 16 = 99.
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 99);
    // 200 becomes 199 and then 198 through the two weightings.
    EXPECT_EQ(out[2], (200u * 65535 >> 16) * 65535 >> 16);
    // Both target rows come from the same source row values, so they are equal.
    EXPECT_EQ(out[3], out[0]);
}

TEST(Resample, KeepsComponentsApartAndSkipsOtherDepths)
{
    std::vector<uint8_t> rgba(2 * 2 * 4);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = 0;
        rgba[i + 1] = 100;
        rgba[i + 2] = 0;
        rgba[i + 3] = 255;
    }
    std::vector<uint8_t> out(4 * 4 * 4);
    resample_bilinear(rgba, 2, 2, out, 4, 4, 4);
    for (size_t i = 0; i < out.size(); i += 4) {
        EXPECT_EQ(out[i], 0);
        // Green goes from 100 to 99 to 98 and alpha from 255 to 253. Zero channels stay zero, so
        // no channel leaks into its neighbour.
        EXPECT_EQ(out[i + 1], 98);
        EXPECT_EQ(out[i + 2], 0);
        EXPECT_EQ(out[i + 3], 253);
    }
    std::vector<uint8_t> untouched(4 * 4 * 2, 7);
    // A depth of 2 bytes per pixel leaves the target as it was.
    resample_bilinear(std::vector<uint8_t>(2 * 2 * 2, 255), 2, 2, untouched, 4, 4, 2);
    for (uint8_t v : untouched) EXPECT_EQ(v, 7);
}

TEST(Resample, OnePixelTargetsDoNotDivideByZero)
{
    std::vector<uint8_t> source(5 * 3);
    for (size_t i = 0; i < source.size(); ++i) source[i] = uint8_t(10 * i + 10);
    std::vector<uint8_t> column(3);
    // The source values are 10, 20, ..., 150, so rows start at 10, 60 and 110. A single target
    // column keeps each row's first pixel, giving 9 and then 8 for row 0.
    resample_bilinear(source, 5, 3, column, 1, 3, 1);
    // Each row keeps its first pixel (times the 65535 weights).
    EXPECT_EQ(column[0], (10u * 65535 >> 16) * 65535 >> 16);
    EXPECT_EQ(column[2], (110u * 65535 >> 16) * 65535 >> 16);
    std::vector<uint8_t> single(1);
    resample_bilinear(source, 5, 3, single, 1, 1, 1);
    // A 1 x 1 target takes the top-left pixel, which is the same value as the column's first
    // entry.
    EXPECT_EQ(single[0], column[0]);
}

TEST(Resample, RefusesBuffersTooSmallForTheirSizes)
{
    std::vector<uint8_t> source(10, 255);
    std::vector<uint8_t> out(16, 1);
    // 10 bytes cannot hold a 4 x 4 source of 16 bytes, so nothing is written.
    resample_bilinear(source, 4, 4, out, 4, 4, 1);
    for (uint8_t v : out) EXPECT_EQ(v, 1);
    // Here the source is large enough, but the 16-byte target cannot hold 8 x 8 = 64 bytes, so
    // nothing is written either.
    resample_bilinear(std::vector<uint8_t>(16, 255), 4, 4, out, 8, 8, 1);
    for (uint8_t v : out) EXPECT_EQ(v, 1);
}

}  // namespace
}  // namespace lumivera
