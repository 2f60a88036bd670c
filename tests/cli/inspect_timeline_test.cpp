// inspect --timeline: the picture of where layers and effects are active, the markers and band 0.
#include "cli/inspect_timeline.h"
#include "platform/png_file.h"
#include "support/program.h"
#include "support/temp_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <string>
#include <vector>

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
    "markers": [{"key": 0, "name": "start"}, {"key": 4096, "name": "middle"}],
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
    const int first = Layout::kRulerHeight + Layout::kMarkerRowHeight + Layout::kGap;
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
        {0.9, red, light_red, idle, idle},  // past the layer's name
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
    // The markers cross every row, the one at 0 as well as the one at 2 s.
    const TimelineRgb yellow{255, 220, 0};
    for (int x : {0, 1, at(2.0), at(2.0) + 1})
        for (int y : {2, first + 5, band + 2}) EXPECT_EQ(timeline_pixel(picture, x, y), yellow) << x << ", " << y;
    // Band 0 rises on the kick at 3.05 s and lies still in the silence at 1 s.
    const TimelineRgb green{90, 220, 120};
    EXPECT_EQ(timeline_pixel(picture, at(3.05), picture.height - 1), green);
    EXPECT_NE(timeline_pixel(picture, at(1.0), picture.height - 1), green);
}

// The picture's words: each layer's name on its bar, the seconds on the ruler, each marker's name
// beside its line. They are told apart by where their pixels lie and that different words give
// different pixels.
TEST(InspectTimeline, NamesLayersNumbersSecondsAndNamesMarkers)
{
    using Layout = TimelineLayout;
    TempDir dir;
    std::ofstream(dir.file("timeline.json")) << kTimelineDescription;
    ASSERT_EQ(run_program("build " + dir.file("timeline.json") + " -o " + dir.file("timeline.dmo"), dir).code, 0);
    const auto drawn =
        run_program("inspect " + dir.file("timeline.dmo") + " --timeline " + dir.file("timeline.png"), dir);
    ASSERT_EQ(drawn.code, 0) << drawn.err;
    PngPicture picture;
    std::string error;
    ASSERT_TRUE(read_png_file(dir.file("timeline.png"), picture, error)) << error;

    // The pixels of a region: the words' pixels, where something other than `ground` shows.
    const auto region = [&](int left, int top, int right, int bottom) {
        std::vector<TimelineRgb> pixels;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) pixels.push_back(timeline_pixel(picture, x, y));
        return pixels;
    };
    const auto written = [](const std::vector<TimelineRgb>& pixels, const TimelineRgb& ground) {
        return std::count_if(pixels.begin(), pixels.end(), [&](const TimelineRgb& p) { return p != ground; });
    };
    const int first = Layout::kRulerHeight + Layout::kMarkerRowHeight + Layout::kGap;
    const int second = first + Layout::kLayerHeight + Layout::kGap + Layout::kEffectHeight + Layout::kGap;
    const TimelineRgb red{220, 70, 70};
    const TimelineRgb idle{44, 44, 44};
    const auto first_name = region(3, first, 40, first + Layout::kLayerHeight);
    const auto second_name = region(3, second, 40, second + Layout::kLayerHeight);
    EXPECT_GT(written(first_name, red), 20);
    EXPECT_GT(written(second_name, idle), 20);
    // White letters.
    EXPECT_NE(std::find(first_name.begin(), first_name.end(), TimelineRgb{255, 255, 255}), first_name.end());
    EXPECT_NE(first_name, second_name);

    // Numbers right of the ticks at 1, 2 and 3 s, none before the first second; each differs.
    const TimelineRgb ruler{64, 64, 64};
    const int per_second = Layout::kPixelsPerSecond;
    EXPECT_EQ(written(region(4, 0, per_second - 1, Layout::kRulerHeight), ruler), 0);
    std::vector<std::vector<TimelineRgb>> numbers;
    for (int s = 1; s <= 3; ++s) {
        numbers.push_back(region(s * per_second + 2, 0, s * per_second + 12, Layout::kRulerHeight));
        EXPECT_GT(written(numbers.back(), ruler), 5) << s << " s";
    }
    EXPECT_NE(numbers[0], numbers[1]);
    EXPECT_NE(numbers[1], numbers[2]);

    // The markers' names, in yellow, right of their lines: "start" at 0 and "middle" at 2 s.
    const TimelineRgb background{24, 24, 24};
    const auto start = region(4, Layout::kRulerHeight, 40, Layout::kRulerHeight + Layout::kMarkerRowHeight);
    const auto middle = region(2 * per_second + 4, Layout::kRulerHeight, 2 * per_second + 40,
                               Layout::kRulerHeight + Layout::kMarkerRowHeight);
    EXPECT_GT(written(start, background), 20);
    EXPECT_GT(written(middle, background), 20);
    EXPECT_NE(start, middle);
    EXPECT_NE(std::find(middle.begin(), middle.end(), TimelineRgb{255, 220, 0}), middle.end());
}

}  // namespace
}  // namespace lumivera
