/*
 * Writes pictures to PNG files with write_png_file and reads them back with read_png_file, each
 * test in a temporary directory of its own. It checks round trips at 8, 24 and 32 bits, and that
 * grey with alpha grows to RGBA. It checks that bottom-first rows are stored upright. It also
 * checks that missing, non-PNG, truncated and oversized files are refused with a reason.
 */
#include "platform/png_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace lumivera {
namespace {

class PngFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Putting the random seed and the test name in the directory name keeps tests and runs
        // from sharing files.
        dir_ = std::filesystem::temp_directory_path() /
               ("lumivera_png_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    // Deletes the directory and everything written into it.
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string path(const char* name) const { return (dir_ / name).string(); }

    std::filesystem::path dir_;
};

std::vector<uint8_t> ramp(int width, int height, int bytes)
{
    std::vector<uint8_t> pixels(size_t(width) * height * bytes);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 13 + i / 7);
    return pixels;
}

TEST_F(PngFileTest, RoundTripsEveryReadableDepth)
{
    // Grey without transparency comes back as 8-bit alpha; the others keep their layout.
    for (int bits : {8, 24, 32}) {
        const auto pixels = ramp(5, 3, bits / 8);
        std::string error;
        ASSERT_TRUE(write_png_file(path("p.png"), 5, 3, bits, pixels, RowOrder::kTopFirst, error)) << error;
        PngPicture picture;
        ASSERT_TRUE(read_png_file(path("p.png"), picture, error)) << error;
        EXPECT_EQ(picture.width, 5);
        EXPECT_EQ(picture.height, 3);
        EXPECT_EQ(picture.bits_per_pixel, bits);
        EXPECT_EQ(picture.pixels, pixels);
    }
}

TEST_F(PngFileTest, GreyWithAlphaBecomesRgba)
{
    // Two grey-and-alpha pixels: grey 10 with alpha 20, and grey 30 with alpha 40.
    const std::vector<uint8_t> ga{10, 20, 30, 40};
    std::string error;
    ASSERT_TRUE(write_png_file(path("ga.png"), 2, 1, 16, ga, RowOrder::kTopFirst, error)) << error;
    PngPicture picture;
    ASSERT_TRUE(read_png_file(path("ga.png"), picture, error)) << error;
    EXPECT_EQ(picture.bits_per_pixel, 32);
    // The grey value is copied into red, green and blue and alpha is kept, so 10,20 becomes
    // 10,10,10,20.
    EXPECT_EQ(picture.pixels, (std::vector<uint8_t>{10, 10, 10, 20, 30, 30, 30, 40}));
}

TEST_F(PngFileTest, BottomFirstRowsAreWrittenUpright)
{
    // Three rows stored bottom first, as GL reads a frame back.
    const std::vector<uint8_t> rows{1, 1, 2, 2, 3, 3};
    std::string error;
    // Bottom-first input puts the last row given, {3, 3}, at the top of the file.
    ASSERT_TRUE(write_png_file(path("b.png"), 2, 3, 8, rows, RowOrder::kBottomFirst, error)) << error;
    PngPicture picture;
    ASSERT_TRUE(read_png_file(path("b.png"), picture, error)) << error;
    EXPECT_EQ(picture.pixels, (std::vector<uint8_t>{3, 3, 2, 2, 1, 1}));
    // Flipping back turns the upright picture into the order it was given in.
    flip_rows(picture.pixels, 2, 3, 1);
    EXPECT_EQ(picture.pixels, rows);
}

TEST_F(PngFileTest, RefusesBadFilesWithAReason)
{
    std::string error;
    PngPicture picture;
    EXPECT_FALSE(read_png_file(path("missing.png"), picture, error));
    // The error names the file that could not be read.
    EXPECT_NE(error.find("missing.png"), std::string::npos);

    // The temporary stream writes the text and closes at the end of the statement.
    std::ofstream(path("text.png")) << "this is not a picture";
    error.clear();
    EXPECT_FALSE(read_png_file(path("text.png"), picture, error));
    EXPECT_FALSE(error.empty());

    // A valid file whose pixel data is cut short.
    const auto pixels = ramp(64, 64, 3);
    ASSERT_TRUE(write_png_file(path("full.png"), 64, 64, 24, pixels, RowOrder::kTopFirst, error));
    const auto size = std::filesystem::file_size(path("full.png"));
    std::filesystem::copy_file(path("full.png"), path("cut.png"));
    // Half the file keeps the header readable but cuts off part of the pixel data.
    std::filesystem::resize_file(path("cut.png"), size / 2);
    error.clear();
    EXPECT_FALSE(read_png_file(path("cut.png"), picture, error));
    EXPECT_FALSE(error.empty());

    // Too wide to be a picture of a demo.
    const std::vector<uint8_t> wide(kMaxPictureSide + 1, 0);
    // The writer accepts a side larger than kMaxPictureSide; only the reader refuses it.
    ASSERT_TRUE(write_png_file(path("wide.png"), kMaxPictureSide + 1, 1, 8, wide, RowOrder::kTopFirst, error));
    error.clear();
    EXPECT_FALSE(read_png_file(path("wide.png"), picture, error));
    EXPECT_NE(error.find("too large"), std::string::npos);

    // A 12-bit depth is refused when writing.
    EXPECT_FALSE(write_png_file(path("x.png"), 2, 2, 12, ramp(2, 2, 2), RowOrder::kTopFirst, error));
    // 4 x 4 at 32 bits needs 64 bytes, but ramp(2, 2, 4) supplies only 16.
    EXPECT_FALSE(write_png_file(path("x.png"), 4, 4, 32, ramp(2, 2, 4), RowOrder::kTopFirst, error));
}

}  // namespace
}  // namespace lumivera
