#include "app/soundtrack_clip.h"
#include "platform/mp3_samples.h"

#include <gtest/gtest.h>

#include <vector>

namespace lumivera {
namespace {

TEST(SoundtrackClip, CutsTheRangeAndFillsWhatLiesOutsideTheMusicWithSilence)
{
    // Ten stereo frames at 10 Hz: frame f is (f + 1, -(f + 1)).
    InterleavedSamples music;
    music.sample_rate = 10;
    music.channels = 2;
    for (int f = 0; f < 10; ++f) {
        music.samples.push_back(float(f + 1));
        music.samples.push_back(-float(f + 1));
    }
    struct Case {
        double start;
        double duration;
        std::vector<float> left;  // the first channel of the clip
    };
    const Case cases[] = {
        {0.0, 0.3, {1, 2, 3}},
        {0.45, 0.2, {6, 7}},         // rounded to the nearest sample
        {-0.2, 0.4, {0, 0, 1, 2}},   // before the music starts
        {0.8, 0.4, {9, 10, 0, 0}},   // after it ends
        {2.0, 0.2, {0, 0}},          // entirely after it
        {-0.1, 1.2, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0}},
        {0.5, 0.0, {}},
    };
    for (const Case& c : cases) {
        const auto clip = cut_soundtrack(music, c.start, c.duration);
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->sample_rate, 10);
        EXPECT_EQ(clip->channels, 2);
        ASSERT_EQ(clip->samples.size(), c.left.size() * 2) << c.start;
        for (size_t f = 0; f < c.left.size(); ++f) {
            EXPECT_EQ(clip->samples[2 * f], c.left[f]) << c.start << " frame " << f;
            EXPECT_EQ(clip->samples[2 * f + 1], -c.left[f]) << c.start << " frame " << f;
        }
    }
}

}  // namespace
}  // namespace lumivera
