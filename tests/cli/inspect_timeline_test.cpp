// inspect --timeline: the picture of where layers and effects are active, the markers and band 0.
#include "cli/inspect_timeline.h"
#include "platform/png_file.h"
#include "support/program.h"
#include "support/temp_files.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <string>

namespace lumivera {
namespace {

using test::run_program;
using test::TempDir;
using TimelineRgb = std::array<int, 3>;

// Four seconds at 2048 ticks a second. "first" is active for the first second and its effect
// with it; "second" from 2 s, its effect from 3 s. A marker at 2 s.
constexpr const char* kTimelineDescription = R"({
  "devices": [{"name": "Gl Device Driver"}, {"name": "Audio Spectrum"}],
  "composition": {
    "width": 320, "height": 200, "length": 8192, "beats_per_minute": 120, "beat_divisions": 4,
    "markers": [{"key": 4096, "name": "middle"}],
    "layers": [
      {"name": "first", "segments": {"offset": 0, "keys": [{"time": 0}, {"time": 2048}]},
       "effects": [{"class_name": "Image", "segments": {"offset": 0, "keys": [{"time": 0}, {"time": 8192}]}}]},
      {"name": "second", "segments": {"offset": 0, "keys": [{"time": 4096}, {"time": 8192}]},
       "effects": [{"class_name": "Image", "segments": {"offset": 0, "keys": [{"time": 6144}, {"time": 8192}]}}]}]
  }
})";

TimelineRgb timeline_pixel(const PngPicture& picture, int x, int y)
{
    const int bytes = picture.bits_per_pixel / 8;
    const size_t at = (size_t(y) * size_t(picture.width) + size_t(x)) * size_t(bytes);
    if (bytes < 3 || at + 2 >= picture.pixels.size()) return {-1, -1, -1};
    return {picture.pixels[at], picture.pixels[at + 1], picture.pixels[at + 2]};
}

TEST(InspectTimeline, BarsAreWhereLayersAndEffectsAreActive)
{
    using Layout = TimelineLayout;
    TempDir dir;
    std::ofstream(dir.file("timeline.json")) << kTimelineDescription;
    const auto built = run_program("build " + dir.file("timeline.json") + " -o " + dir.file("timeline.dmo"), dir);
    ASSERT_EQ(built.code, 0) << built.err;
    const std::string music = std::string(LUMIVERA_TEST_DATA) + "/beats.mp3";
    const auto drawn = run_program(
        "inspect " + dir.file("timeline.dmo") + " --timeline " + dir.file("timeline.png") + " --music " + music, dir);
    ASSERT_EQ(drawn.code, 0) << drawn.err;
    EXPECT_EQ(drawn.out, "");
    EXPECT_EQ(drawn.err, "lumivera inspect: soundtrack " + music + "\n");

    PngPicture picture;
    std::string error;
    ASSERT_TRUE(read_png_file(dir.file("timeline.png"), picture, error)) << error;
    ASSERT_EQ(picture.width, 4 * Layout::kPixelsPerSecond);
    // The rows' tops: each bar below a gap, the band at the bottom.
    const int first = Layout::kRulerHeight + Layout::kGap;
    const int first_effect = first + Layout::kLayerHeight + Layout::kGap;
    const int second = first_effect + Layout::kEffectHeight + Layout::kGap;
    const int second_effect = second + Layout::kLayerHeight + Layout::kGap;
    const int band = second_effect + Layout::kEffectHeight + Layout::kGap;
    ASSERT_EQ(picture.height, band + Layout::kBandHeight);

    const TimelineRgb idle{44, 44, 44};
    const TimelineRgb red{220, 70, 70};
    const TimelineRgb light_red{237, 162, 162};
    const TimelineRgb blue{70, 150, 230};
    const TimelineRgb light_blue{162, 202, 242};
    const auto at = [](double seconds) { return int(seconds * Layout::kPixelsPerSecond); };
    struct Expected {
        double seconds;
        TimelineRgb first, first_effect, second, second_effect;
    };
    const Expected table[] = {
        {0.5, red, light_red, idle, idle},
        {1.5, idle, idle, idle, idle},
        {2.5, idle, idle, blue, idle},
        {3.5, idle, idle, blue, light_blue},
    };
    for (const Expected& e : table) {
        SCOPED_TRACE(std::to_string(e.seconds) + " s");
        const int x = at(e.seconds);
        EXPECT_EQ(timeline_pixel(picture, x, first + 5), e.first);
        EXPECT_EQ(timeline_pixel(picture, x, first_effect + 3), e.first_effect);
        EXPECT_EQ(timeline_pixel(picture, x, second + 5), e.second);
        EXPECT_EQ(timeline_pixel(picture, x, second_effect + 3), e.second_effect);
    }
    // The marker crosses every row.
    const TimelineRgb yellow{255, 220, 0};
    for (int y : {2, first + 5, band + 2}) EXPECT_EQ(timeline_pixel(picture, at(2.0), y), yellow);
    // Band 0 rises on the kick at 3.05 s and lies still in the silence at 1 s.
    const TimelineRgb green{90, 220, 120};
    EXPECT_EQ(timeline_pixel(picture, at(3.05), picture.height - 1), green);
    EXPECT_NE(timeline_pixel(picture, at(1.0), picture.height - 1), green);
}

}  // namespace
}  // namespace lumivera
