/*
 * Encodes the same three-frame gradient once with top-first rows and once with the rows flipped
 * beforehand and passed as bottom-first, then requires the two video files to be byte-identical.
 * That holds only if the writer turns bottom-first frames upright before encoding and gives the
 * same bytes for the same frames.
 */
#include "platform/video_writer.h"

#include "platform/png_file.h"
#include "support/temp_files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace lumivera {
namespace {

// A picture whose every row and column differs, so that any turned row shows in the encoding.
std::vector<uint8_t> gradient(int width, int height, int frame)
{
    std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Pixels are four bytes, row after row, so a pixel starts at (y * width + x) * 4.
            uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
            // Red depends on x and the frame number, green on y, and blue on x + y, so no two rows
            // or columns match; alpha is opaque.
            p[0] = uint8_t(x * 7 + frame * 20);
            p[1] = uint8_t(y * 11);
            p[2] = uint8_t((x + y) * 3);
            p[3] = 255;
        }
    }
    return rgba;
}

TEST(VideoWriter, EitherRowOrderEncodesTheSameVideo)
{
    test::TempDir dir;
    // A 48 x 32 video at 10 frames a second with CRF 20.
    const VideoSettings settings{.width = 48, .height = 32, .fps = 10.0, .crf = 20};
    struct Case {
        RowOrder rows;
        const char* name;
    };
    const Case cases[] = {{RowOrder::kTopFirst, "top.mp4"}, {RowOrder::kBottomFirst, "bottom.mp4"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VideoWriter writer;
        std::string error;
        ASSERT_TRUE(writer.open(dir.file(c.name), settings, nullptr, error)) << error;
        for (int frame = 0; frame < 3; ++frame) {
            std::vector<uint8_t> rgba = gradient(settings.width, settings.height, frame);
            // Flipping the frame here makes the writer's own turn produce the same picture as the
            // top-first case.
            if (c.rows == RowOrder::kBottomFirst) flip_rows(rgba, settings.width, settings.height, 4);
            ASSERT_TRUE(writer.write_frame(rgba, c.rows, error)) << error;
        }
        // finish has to complete the file before its bytes are read below.
        ASSERT_TRUE(writer.finish(error)) << error;
    }
    const std::vector<uint8_t> top = test::read_bytes(dir.file("top.mp4"));
    EXPECT_FALSE(top.empty());
    EXPECT_TRUE(top == test::read_bytes(dir.file("bottom.mp4")));
}

}  // namespace
}  // namespace lumivera
