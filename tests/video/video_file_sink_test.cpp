#include "app/video_file_sink.h"

#include "support/decoded_video.h"
#include "support/headless_gl.h"
#include "support/temp_files.h"

#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <string>

namespace lumivera {
namespace {

TEST(VideoFileSink, TheVideoShowsTheFrameUpright)
{
    test::TempDir dir;
    const int width = 64;
    const int height = 32;
    test::DevicePtr device = test::open_headless_device(width, height, float(width), float(height));
    ASSERT_NE(device, nullptr);
    device->activate();
    // The device leaves a scissor of its own switched on: the whole frame is cleared first.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // GL counts rows from the bottom: rows 16 to 31 are the top half.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, height / 2, width, height / 2);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    VideoFileSink sink;
    std::string error;
    const std::string path = dir.file("upright.mp4");
    ASSERT_TRUE(sink.open(path, {.width = width, .height = height}, nullptr, error)) << error;
    ASSERT_TRUE(sink.take_frame(*device, 0, 0)) << sink.get_failure();
    ASSERT_TRUE(sink.finish()) << sink.get_failure();

    const test::OpenedVideo video = test::open_video(path);
    ASSERT_EQ(video.frames.size(), 1u);
    const std::vector<uint8_t>& rgba = video.frames[0];
    ASSERT_EQ(rgba.size(), size_t(width) * size_t(height) * 4);
    // Decoded pictures start with the top row; the encoder's loss stays well inside these bounds.
    struct Case {
        int row;
        bool red;
    };
    for (const Case& c : {Case{0, true}, Case{12, true}, Case{19, false}, Case{31, false}}) {
        const size_t i = (size_t(c.row) * size_t(width) + size_t(width / 2)) * 4;
        SCOPED_TRACE("row " + std::to_string(c.row));
        EXPECT_EQ(rgba[i] > 200, c.red);
        EXPECT_EQ(rgba[i + 2] > 200, !c.red);
        EXPECT_LT(rgba[i + 1], 40);
    }
}

}  // namespace
}  // namespace lumivera
