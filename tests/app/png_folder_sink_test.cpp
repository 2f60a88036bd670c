/*
 * Tests how PngFolderSink names, writes and reports frames. Frame names come from the index alone.
 * A frame read back from a GL device lands in its PNG top row first. A sink given a second
 * constructor argument writes through workers: its files show up as an unbroken run from the first
 * frame, finish() settles the rest, and a write that fails is reported later through
 * get_failure(). A sink without workers reports a refused frame at once through get_problem() and
 * get_failed_path().
 */
#include "app/png_folder_sink.h"

#include "platform/png_file.h"
#include "support/headless_gl.h"
#include "support/temp_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace lumivera {
namespace {

TEST(PngFolderSink, FramesAreNumberedWithSixDigitsOrMore)
{
    struct Case {
        size_t index;
        const char* name;
    };
    // Index 3 comes after larger ones, so a name cannot depend on frames named before it; 1234567
    // keeps all seven digits rather than being cut to six.
    const Case cases[] = {{0, "frame_000000.png"},
                          {42, "frame_000042.png"},
                          {999999, "frame_999999.png"},
                          {1234567, "frame_1234567.png"},
                          {3, "frame_000003.png"}};
    PngFolderSink sink("out");
    for (const Case& c : cases) EXPECT_EQ(sink.frame_path(c.index), (std::filesystem::path("out") / c.name).string());
}

class PngFolderSinkFrames : public test::RendererTest {};

TEST_P(PngFolderSinkFrames, WritesTheFrameTopRowFirst)
{
    test::TempDir dir;
    const std::string folder = dir.file("");
    test::DevicePtr device = open_device(8, 4, 8.0f, 4.0f);
    ASSERT_NE(device, nullptr);
    device->activate();
    // gl and test::seam() are the same object, so the calls below may use either.
    FixedFunction& gl = test::seam();
    test::seam().clear_color(0.0f, 0.0f, 1.0f, 1.0f);
    gl.clear(gl::kColorBufferBit);
    // GL counts rows from the bottom: rows 2 and 3 are the top half.
    gl.enable(gl::kScissorTest);
    // Only rows 2 and 3 counted from the bottom take the red clear, which are rows 0 and 1 of the
    // written picture.
    gl.scissor(0, 2, 8, 2);
    gl.clear_color(1.0f, 0.0f, 0.0f, 1.0f);
    gl.clear(gl::kColorBufferBit);
    gl.disable(gl::kScissorTest);

    PngFolderSink sink(folder);
    ASSERT_TRUE(sink.take_frame(*device, 7, 0)) << sink.get_problem();
    EXPECT_EQ(sink.get_frames_written(), 1u);
    PngPicture picture;
    std::string error;
    ASSERT_TRUE(read_png_file(dir.file("frame_000007.png"), picture, error)) << error;
    ASSERT_EQ(picture.width, 8);
    ASSERT_EQ(picture.height, 4);
    ASSERT_EQ(picture.bits_per_pixel, 32);
    // Row 3 of a top-down picture 8 pixels wide at 4 bytes a pixel starts at byte 3 * 8 * 4 = 96.
    const size_t last_row = 3 * 8 * 4;
    EXPECT_EQ(picture.pixels[0], 255);  // red on top
    EXPECT_EQ(picture.pixels[2], 0);
    EXPECT_EQ(picture.pixels[last_row], 0);  // blue at the bottom
    EXPECT_EQ(picture.pixels[last_row + 2], 255);
}

TEST_P(PngFolderSinkFrames, WorkersWriteTheSameFilesInOrder)
{
    test::TempDir dir;
    test::DevicePtr device = open_device(16, 8, 16.0f, 8.0f);
    ASSERT_NE(device, nullptr);
    device->activate();
    PngFolderSink alone(dir.file("alone"));
    PngFolderSink workers(dir.file("workers"), 3);
    // The sinks write into existing folders; a missing one is a failure, as the last two tests
    // show.
    std::filesystem::create_directories(dir.file("alone"));
    std::filesystem::create_directories(dir.file("workers"));
    // Frame numbers as the loop hands them out: a refused frame leaves a gap.
    const size_t indices[] = {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    size_t taken = 0;
    for (const size_t index : indices) {
        // Each frame gets its own colour, so files written out of order would differ in bytes:
        // index 6 clears to (0.5, 0.5, 0.5).
        test::seam().clear_color(float(index) / 12.0f, 0.5f, 1.0f - float(index) / 12.0f, 1.0f);
        test::seam().clear(gl::kColorBufferBit);
        ASSERT_TRUE(alone.take_frame(*device, index, 0)) << alone.get_problem();
        ASSERT_TRUE(workers.take_frame(*device, index, 0)) << workers.get_failure();
        ++taken;
        // Whatever is written is an unbroken run from the first frame.
        const size_t written = workers.get_frames_written();
        // Workers may lag behind, so fewer frames than taken can be written so far, never more.
        EXPECT_LE(written, taken);
        for (size_t i = 0; i < written; ++i)
            EXPECT_TRUE(std::filesystem::exists(workers.frame_path(indices[i]))) << indices[i];
    }
    // finish() waits for the outstanding writes, after which all twelve frames count as written.
    ASSERT_TRUE(workers.finish()) << workers.get_failure();
    EXPECT_EQ(workers.get_frames_written(), std::size(indices));
    for (const size_t index : indices)
        EXPECT_EQ(test::read_bytes(workers.frame_path(index)), test::read_bytes(alone.frame_path(index))) << index;
    // The temporary files were all renamed: the folders hold the frames and nothing else.
    for (const char* folder : {"alone", "workers"})
        EXPECT_EQ(size_t(std::distance(std::filesystem::directory_iterator(dir.file(folder)), {})), std::size(indices));
}

TEST_P(PngFolderSinkFrames, WorkersReportAFileThatCannotBeWritten)
{
    test::TempDir dir;
    test::DevicePtr device = open_device(4, 4, 4.0f, 4.0f);
    ASSERT_NE(device, nullptr);
    PngFolderSink missing(dir.file("no/such/folder"), 2);
    // The failure shows at a later frame or at the end, never as a file.
    for (size_t index = 0; index < 8 && missing.take_frame(*device, index, 0); ++index) {
    }
    EXPECT_FALSE(missing.finish());
    // The failure names frame 0, the first file the workers tried to write.
    EXPECT_EQ(missing.get_failure(),
              "cannot write " + dir.file("no/such/folder/frame_000000.png") + ": No such file or directory");
    EXPECT_EQ(missing.get_frames_written(), 0u);
}

TEST_P(PngFolderSinkFrames, RefusedFramesSayWhichFileAndWhy)
{
    test::TempDir dir;
    // A driver that was never opened gives take_frame nothing to read back.
    GlDeviceDriver closed;  // never opened: nothing to read back
    PngFolderSink unread(dir.file(""));
    EXPECT_FALSE(unread.take_frame(closed, 0, 0));
    EXPECT_EQ(unread.get_problem(), "the frame could not be read back");

    test::DevicePtr device = open_device(4, 4, 4.0f, 4.0f);
    ASSERT_NE(device, nullptr);
    PngFolderSink missing(dir.file("no/such/folder"));
    // The failed path names frame 5, the index passed in, not a count of frames taken.
    EXPECT_FALSE(missing.take_frame(*device, 5, 0));
    EXPECT_EQ(missing.get_failed_path(), dir.file("no/such/folder/frame_000005.png"));
    EXPECT_FALSE(missing.get_problem().empty());
    EXPECT_EQ(missing.get_frames_written(), 0u);
}

// Each TEST_P above runs once for every renderer in test::kRenderers.
INSTANTIATE_TEST_SUITE_P(Renderers, PngFolderSinkFrames, test::kRenderers, test::renderer_name_of);

}  // namespace
}  // namespace lumivera
