/*
 * End-to-end tests of rendering the showcase example to a video file. Each test builds the example
 * into a document in its own temporary folder, then runs run_render with options changed per case
 * through render(). One test renders the same span both as an MP4 with sound and as PNG frames,
 * then checks the codecs, the size, the frame count, the durations, and that each sampled video
 * frame is closest to its own PNG. The other checks that refused options exit with code 1, print a
 * single error line naming the cause, and leave no file behind.
 */
#include "cli/build.h"
#include "cli/render.h"
#include "platform/png_file.h"
#include "support/decoded_video.h"
#include "support/headless_gl.h"
#include "support/temp_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace lumivera {
namespace {

namespace fs = std::filesystem;
using test::open_video;
using test::OpenedVideo;
using test::TempDir;

struct Outcome {
    int code;
    std::string err;
};

const std::string kShowcase = std::string(LUMIVERA_TEST_DATA) + "/../../examples/showcase/showcase.json";
const std::string kBeats = std::string(LUMIVERA_TEST_DATA) + "/beats.mp3";

// Mean difference of the colour components, 0..255.
double mean_difference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    // A size mismatch or an empty picture returns the maximum of 255, so any comparison against it
    // fails.
    if (a.size() != b.size() || a.empty()) return 255.0;
    double sum = 0.0;
    // Pixels are four bytes each and only the first three are compared; a 96x64 frame gives 6144
    // pixels and 18432 components.
    for (size_t i = 0; i < a.size(); i += 4)
        for (size_t c = 0; c < 3; ++c) sum += std::abs(int(a[i + c]) - int(b[i + c]));
    return sum / double(a.size() / 4 * 3);
}

class RenderVideoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Rendering closes its device, which would unload Mesa's driver and make its caches
        // look like leaks; a device opened here keeps the driver loaded.
        device_ = test::open_headless_device(16, 16, 16.0f, 16.0f);
        // A failed ASSERT in SetUp stops the test before its body runs.
        ASSERT_TRUE(device_);
        std::ostringstream err;
        // Builds the document from the example's JSON into the temporary folder.
        ASSERT_EQ(run_build({kShowcase, document_}, err), 0) << err.str();
    }

    // The render command on the showcase, with `change` applied to its options.
    template <typename Change>
    Outcome render(Change change)
    {
        RenderOptions options;
        options.document = document_;
        // change runs after the document is set, so a case can override any option, the document
        // included.
        change(options);
        std::ostringstream err;
        const int code = run_render(options, err);
        return {code, err.str()};
    }

    test::DevicePtr device_;
    TempDir dir_;
    // dir_ is declared before document_, so it is constructed first and file() has a folder to
    // name.
    std::string document_ = dir_.file("showcase.dmo");
};

TEST_F(RenderVideoTest, VideoHoldsThePngFramesAndTheSoundOfTheSameRange)
{
    // 1.5 s of tiny frames from the first drop, where the pictures change from frame to frame.
    auto range = [](RenderOptions& options) {
        options.size = "96x64";
        // 10 fps over 4 s to 5.5 s gives the 15 frames checked below.
        options.fps = 10;
        options.from = "4s";
        options.to = "5.5s";
        options.music = kBeats;
    };
    const std::string video_path = dir_.file("clip.mp4");
    const Outcome video_run = render([&](RenderOptions& options) {
        range(options);
        options.video = video_path;
    });
    ASSERT_EQ(video_run.code, 0) << video_run.err;
    const Outcome png_run = render([&](RenderOptions& options) {
        range(options);
        options.out = dir_.file("png");
    });
    ASSERT_EQ(png_run.code, 0) << png_run.err;

    const OpenedVideo video = open_video(video_path);
    EXPECT_EQ(video.video_codec, "h264");
    EXPECT_EQ(video.width, 96);
    EXPECT_EQ(video.height, 64);
    EXPECT_EQ(video.pixel_format, AV_PIX_FMT_YUV420P);
    ASSERT_EQ(video.frames.size(), 15u);
    EXPECT_NEAR(video.duration, 1.5, 0.05);
    EXPECT_EQ(video.audio_codec, "aac");
    EXPECT_NEAR(video.audio_duration, 1.5, 0.05);

    // A picture is its PNG frame but for the encoder's loss (large on frames this small and
    // busy), and closer to it than any other picture of the video.
    for (size_t i = 0; i < video.frames.size(); i += 7) {
        PngPicture png;
        std::string error;
        char name[48];
        // The frames are named with a six-digit zero-padded index.
        std::snprintf(name, sizeof name, "png/frame_%06zu.png", i);
        ASSERT_TRUE(read_png_file(dir_.file(name), png, error)) << error;
        ASSERT_EQ(png.bits_per_pixel, 32);
        const double same = mean_difference(video.frames[i], png.pixels);
        // 16 of 255 leaves room for the encoder's loss on these tiny frames.
        EXPECT_LT(same, 16.0) << "frame " << i;
        for (size_t other = 0; other < video.frames.size(); ++other) {
            if (other == i) continue;
            EXPECT_LT(same, mean_difference(video.frames[other], png.pixels)) << i << " vs " << other;
        }
    }
}

TEST_F(RenderVideoTest, RefusalsSayWhyAndLeaveNoFile)
{
    struct Case {
        const char* what;
        std::string video;
        std::string size;
        std::string music;
        const char* says;
    };
    const std::string blocked = dir_.file("not_a_folder");
    {
        // Creates a plain file, so a path that treats it as a folder cannot be written.
        std::ofstream(blocked) << "x";
    }
    const Case cases[] = {
        {"unknown extension", dir_.file("a.avi"), "", kBeats, "unknown video type \".avi\""},
        {"unwritable path", blocked + "/a.mp4", "", kBeats, "cannot write"},
        {"odd size", dir_.file("odd.mp4"), "95x64", kBeats, "even width"},
        {"unreadable soundtrack", dir_.file("s.mp4"), "", document_, document_.c_str()},
    };
    for (const Case& c : cases) {
        const Outcome run = render([&](RenderOptions& options) {
            // A 0.2 s span keeps each refusal fast.
            options.to = "0.2s";
            options.video = c.video;
            options.size = c.size;
            options.music = c.music;
        });
        EXPECT_EQ(run.code, 1) << c.what;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << c.what << ": " << run.err;
        // Exactly one newline means the refusal is a single line.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.what << ": " << run.err;
        // No partial output is left behind after a refusal.
        EXPECT_FALSE(fs::exists(c.video)) << c.what;
    }
}

}  // namespace
}  // namespace lumivera
