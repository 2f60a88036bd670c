#include "platform/video_writer.h"

#include "support/stream_digests.h"
#include "support/temp_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumivera {
namespace video_writer_reuse {

// A writer opened again starts its new video at time 0: the frames of the last one are not
// counted into it.
TEST(VideoWriter, ASecondVideoStartsAtTimeZero)
{
    test::TempDir dir;
    VideoWriter writer;
    const std::vector<uint8_t> grey(32 * 16 * 4, 128);
    std::string error;
    const int counts[] = {5, 3};
    for (int round = 0; round < 2; ++round) {
        const std::string path = dir.file("video" + std::to_string(round) + ".mp4");
        ASSERT_TRUE(writer.open(path, {.width = 32, .height = 16, .fps = 10}, nullptr, error)) << error;
        for (int i = 0; i < counts[round]; ++i)
            ASSERT_TRUE(writer.write_frame(grey, RowOrder::kTopFirst, error)) << error;
        ASSERT_TRUE(writer.finish(error)) << error;
        EXPECT_EQ(writer.get_frames_written(), counts[round]);
        const test::StreamDigests video = test::stream_digests(path);
        ASSERT_EQ(video.picture_times.size(), size_t(counts[round])) << path;
        EXPECT_EQ(video.picture_times.front(), 0) << path;
        EXPECT_EQ(video.picture_times.back(), (counts[round] - 1) * 100000) << path;
    }
}

}  // namespace video_writer_reuse
}  // namespace lumivera
