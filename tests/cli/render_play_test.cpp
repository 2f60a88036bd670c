/*
 * Tests the `render` and `play` commands by running the program on a small saved document.
 * `render` writes numbered PNG frames into its `--out` folder, the same bytes on every run, and
 * honours `--size`, `--at`, `--from`/`--to` and `--fps`. Bad arguments are refused with exit code
 * 2. `frame_times` and `parse_size_argument` are called directly to check the schedule and the
 * size parsing. `write_blue_document` saves the document each test renders, and `frames_in` lists
 * what a run left in a folder.
 */
#include "cli/render.h"
#include "cli/size_argument.h"
#include "core/class_registry.h"
#include "core/device_context.h"
#include "gldevice/gl_device_driver.h"
#include "platform/png_file.h"
#include "support/program.h"
#include "timeline/composition.h"
#include "timeline/document.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace lumivera {
namespace {

namespace fs = std::filesystem;
using test::run_program;
using test::TempDir;

// A blue 320 x 200 composition of one second (2048 ticks).
std::string write_blue_document(const TempDir& dir)
{
    // The device driver class must be registered before `create(kClassId)` can make the device
    // added below.
    ClassRegistryC registry;
    registry.register_class(GlDeviceDriver::descriptor());
    Document document(registry);
    document.get_composition().set_size(320, 200);
    // 2048 ticks make one second, as the `--from 2s` refusal below spells out: "1 s (2048 ticks)".
    document.get_composition().set_length(2048);
    document.get_composition().set_background_colour(0.0f, 0.0f, 1.0f, 1.0f);
    document.get_device_context().add(static_cast<DeviceInterfaceC*>(registry.create(GlDeviceDriver::kClassId)));
    const std::string path = dir.file("blue.dmo");
    // EXPECT rather than ASSERT, since gtest's ASSERT macros only work in functions returning
    // void; `save` gives 0 on success.
    EXPECT_EQ(document.save(path), 0);
    return path;
}

std::vector<std::string> frames_in(const std::string& dir)
{
    std::vector<std::string> names;
    // The order of `directory_iterator` is unspecified, so the names are sorted before being
    // compared with an expected list.
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(RenderCommand, WritesTheSameFramesOnEveryRun)
{
    TempDir dir;
    const std::string document = write_blue_document(dir);
    // Two runs into separate folders, so the frames can be compared byte for byte.
    const auto first = run_program("render " + document + " --out " + dir.file("a") + " --fps 4", dir);
    ASSERT_EQ(first.code, 0) << first.err;
    const auto second = run_program("render " + document + " --out " + dir.file("b") + " --fps 4", dir);
    ASSERT_EQ(second.code, 0) << second.err;

    // One second at 4 fps gives four frames, at ticks 0, 512, 1024 and 1536; the end itself gets
    // no frame.
    const std::vector<std::string> expected{"frame_000000.png", "frame_000001.png", "frame_000002.png",
                                            "frame_000003.png"};
    ASSERT_EQ(frames_in(dir.file("a")), expected);
    for (const std::string& name : expected)
        EXPECT_EQ(test::read_bytes(dir.file("a/" + name)), test::read_bytes(dir.file("b/" + name))) << name;

    PngPicture picture;
    std::string error;
    ASSERT_TRUE(read_png_file(dir.file("a/frame_000000.png"), picture, error)) << error;
    EXPECT_EQ(picture.width, 320);
    EXPECT_EQ(picture.height, 200);
    ASSERT_EQ(picture.bits_per_pixel, 32);
    // The first pixel is RGBA: the background colour (0, 0, 1, 1) scaled to bytes gives opaque
    // blue.
    EXPECT_EQ(std::vector<uint8_t>(picture.pixels.begin(), picture.pixels.begin() + 4),
              (std::vector<uint8_t>{0, 0, 255, 255}));
}

TEST(RenderCommand, SizeTimesAndRefusals)
{
    TempDir dir;
    const std::string document = write_blue_document(dir);

    // Two `--at` times give two frames, numbered in the order given, so frame_000001 is the one at
    // 0.5 s.
    const auto at =
        run_program("render " + document + " --out " + dir.file("at") + " --size 64x48 --at 0 --at 0.5s", dir);
    ASSERT_EQ(at.code, 0) << at.err;
    EXPECT_EQ(frames_in(dir.file("at")).size(), 2u);
    PngPicture picture;
    std::string error;
    ASSERT_TRUE(read_png_file(dir.file("at/frame_000001.png"), picture, error)) << error;
    EXPECT_EQ(picture.width, 64);
    EXPECT_EQ(picture.height, 48);

    const auto range =
        run_program("render " + document + " --out " + dir.file("range") + " --fps 10 --from 0.5s --to 1s", dir);
    ASSERT_EQ(range.code, 0) << range.err;
    // From 0.5 s to 1 s at 10 fps: frames at 0.5, 0.6, 0.7, 0.8 and 0.9 s, five in all, with the
    // end excluded.
    EXPECT_EQ(frames_in(dir.file("range")).size(), 5u);

    struct Refusal {
        std::string arguments;
        std::string message;
    };
    const Refusal refusals[] = {
        {"--size 64by48", "--size wants a size such as 800x480"},
        {"--at soon", "--at wants ticks, seconds such as 1.5s, beats such as 16b or a marker's name"},
        {"--size 0x10", "--size wants a size"},
        {"--from 0.8s --to 0.5s", "no frame between --from and --to"},
        {"--from 2s", "--from 2s is past the end: the demo is 1 s (2048 ticks) long"},
        {"--fps 0", "--fps"},
        {"", "--out is required"},
    };
    for (const Refusal& refusal : refusals) {
        // The empty case omits `--out` to provoke "--out is required"; every other case gets a
        // folder, so only its own argument fails.
        const std::string out = refusal.arguments.empty() ? "" : " --out " + dir.file("bad") + " ";
        const auto run = run_program("render " + document + out + refusal.arguments, dir);
        // Argument refusals exit with 2, unlike the exit code 1 that `play` gives when it has no
        // display.
        EXPECT_EQ(run.code, 2) << refusal.arguments;
        EXPECT_NE(run.err.find(refusal.message), std::string::npos) << run.err;
    }
}

TEST(RenderCommand, FrameTimesFollowTheSchedule)
{
    // 2048 ticks a second at 4 fps is a step of 512 ticks, from the start up to but not including
    // 2048.
    EXPECT_EQ(frame_times(0, 2048, 2048.0, 4.0), (std::vector<int32_t>{0, 512, 1024, 1536}));
    EXPECT_EQ(frame_times(100, 100, 2048.0, 30.0), std::vector<int32_t>{});
    // The step is 2048 / 3 = 682.67 ticks; the second time truncates to 682, and the third (1365)
    // lies past 1000.
    EXPECT_EQ(frame_times(0, 1000, 2048.0, 3.0), (std::vector<int32_t>{0, 682}));  // 682.67 truncated
    EXPECT_EQ(frame_times(0, 1000, 0.0, 30.0), std::vector<int32_t>{});            // no tempo, no frames
    EXPECT_EQ(frame_times(0, 1000, -2048.0, 30.0), std::vector<int32_t>{});
}

TEST(SizeArgument, ParsesWidthByHeight)
{
    int width = 0;
    int height = 0;
    EXPECT_TRUE(parse_size_argument("800x480", width, height));
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 480);
    // Covers a missing part, zero and negative sizes, a third dimension, a width too large and an
    // embedded space.
    for (const char* bad : {"800", "x480", "800x", "0x5", "-1x5", "800x480x2", "99999x5", "80 0x480"})
        EXPECT_FALSE(parse_size_argument(bad, width, height)) << bad;
}

TEST(PlayCommand, WithoutADisplayPointsToRender)
{
    TempDir dir;
    const std::string document = write_blue_document(dir);
    // `env -u` removes both display variables, so `play` finds no display to open.
    const auto run = run_program("play " + document + " --no-audio", dir, "env -u DISPLAY -u WAYLAND_DISPLAY");
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err,
              "lumivera play: there is no display to play on (DISPLAY is not set); to make frames without a "
              "screen: lumivera render " +
                  document + " --out DIR\n");
}

}  // namespace
}  // namespace lumivera
