// Which moment of a document its thumbnail shows, and at what size.
#include "cli/thumbnail.h"
#include "timeline/composition.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace lumivera {
namespace {

// The cases give the rules. A marker named exactly "thumbnail" at a time from 0 up to but not
// including the length wins. Otherwise the earliest marker after 0 wins, in whatever order markers
// were added. Otherwise a third of the length is used: 9000 gives 3000. Markers at or beyond the
// length, or negative, are passed over, and a zero or negative length gives 0.
TEST(ThumbnailTime, TheThumbnailMarkerElseTheFirstMarkerAfterZeroElseAThird)
{
    using Markers = std::vector<std::pair<int32_t, std::string>>;
    struct Case {
        const char* what;
        int32_t length;
        Markers markers;
        int32_t expected;
    };
    const Case cases[] = {
        {"no markers", 9000, {}, 3000},
        {"only a marker at 0", 9000, {{0, "intro"}}, 3000},
        {"the first after 0, in any order", 9000, {{0, "intro"}, {6000, "late"}, {2000, "early"}}, 2000},
        {"the thumbnail marker first", 9000, {{2000, "early"}, {7000, "thumbnail"}}, 7000},
        {"a thumbnail marker at 0", 9000, {{0, "thumbnail"}, {2000, "early"}}, 0},
        {"the name exactly", 9000, {{5000, "Thumbnail"}, {4000, "thumbnails"}}, 4000},
        {"markers past the end pass over", 9000, {{9000, "thumbnail"}, {12000, "late"}}, 3000},
        {"negative markers pass over", 9000, {{-5, "thumbnail"}}, 3000},
        {"an empty demo", 0, {{0, "thumbnail"}}, 0},
        {"a negative length", -100, {}, 0},
    };
    for (const Case& c : cases) {
        CompositionC composition;
        composition.set_length(c.length);
        for (const auto& [key, name] : c.markers) composition.add_marker(key, name, 0);
        EXPECT_EQ(thumbnail_time(composition), c.expected) << c.what;
    }
}

// The longer side becomes the size asked for and the shorter one keeps the ratio, rounded to the
// nearest pixel with a minimum of 1. For example, 400x240 at 256 gives 153.6, so 154; at 1024 it
// gives 614.4, so 614. A zero or negative side, a size of 0 or a 100000-pixel width is refused.
TEST(ThumbnailSize, TheLongerSideIsTheSizeAskedFor)
{
    struct Case {
        int width, height, longer;
        bool ok;
        int expected_width, expected_height;
    };
    const Case cases[] = {
        {400, 240, 256, true, 256, 154},   {240, 400, 256, true, 154, 256},
        {100, 100, 128, true, 128, 128},   {4000, 1, 256, true, 256, 1},  // never thinner than a pixel
        {400, 240, 1024, true, 1024, 614},                                // larger than the demo
        {0, 240, 256, false, 0, 0},        {400, -1, 256, false, 0, 0},
        {100000, 240, 256, false, 0, 0},  // no picture size of a demo
        {400, 240, 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        // The outputs are only compared when the call reports success.
        int width = 0;
        int height = 0;
        EXPECT_EQ(thumbnail_size(c.width, c.height, c.longer, width, height), c.ok)
            << c.width << "x" << c.height << " at " << c.longer;
        if (c.ok) {
            EXPECT_EQ(width, c.expected_width) << c.width << "x" << c.height << " at " << c.longer;
            EXPECT_EQ(height, c.expected_height) << c.width << "x" << c.height << " at " << c.longer;
        }
    }
}

}  // namespace
}  // namespace lumivera
