#include "app/soundtrack_clip.h"
#include "platform/mp3_samples.h"
#include "support/temp_files.h"
#include "support/test_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace lumivera {
namespace {

constexpr char kInfo[] = "Info";

void test_write(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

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
        {0.45, 0.2, {6, 7}},        // rounded to the nearest sample
        {-0.2, 0.4, {0, 0, 1, 2}},  // before the music starts
        {0.8, 0.4, {9, 10, 0, 0}},  // after it ends
        {2.0, 0.2, {0, 0}},         // entirely after it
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

// A soundtrack lasts as long as the samples its file holds, whatever its header states: the tone
// (two seconds), a copy cut at half its bytes (its header still states two seconds), and a copy
// whose header claims 2^31 frames, which must not be taken as the size of anything. What a clip
// holds beyond the decoded end is silence.
TEST(SoundtrackClip, TheSoundtrackEndsWhereItsAudioEnds)
{
    std::ifstream in(test::kToneMp3, std::ios::binary);
    const std::vector<uint8_t> tone((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const test::TempDir temp;
    const std::string half = temp.file("tone_half.mp3");
    test_write(half, std::vector<uint8_t>(tone.begin(), tone.begin() + ptrdiff_t(tone.size() / 2)));
    // The frame count of the LAME info frame: the four bytes after "Info" and its flags.
    std::vector<uint8_t> claiming = tone;
    const auto info = std::search(claiming.begin(), claiming.end(), std::begin(kInfo), std::end(kInfo) - 1);
    ASSERT_NE(info, claiming.end());
    info[8] = 0x7F;
    info[9] = info[10] = info[11] = 0xFF;
    const std::string huge = temp.file("tone_claims_hours.mp3");
    test_write(huge, claiming);

    struct Case {
        std::string path;
        size_t frames;  // stereo frames the file holds (the claiming copy keeps its end padding)
    };
    for (const Case& c : {Case{test::kToneMp3, 88200}, Case{half, 42671}, Case{huge, 88751}}) {
        SCOPED_TRACE(c.path);
        InterleavedSamples music;
        std::string error;
        ASSERT_TRUE(decode_mp3(c.path, music, error)) << error;
        EXPECT_EQ(music.samples.size(), c.frames * 2);
        const auto clip = soundtrack_clip(c.path, 0.0, 3.0, error);
        ASSERT_NE(clip, nullptr) << error;
        ASSERT_EQ(clip->samples.size(), size_t(3 * 44100 * 2));
        const auto end = clip->samples.begin() + ptrdiff_t(c.frames * 2);
        EXPECT_TRUE(std::any_of(clip->samples.begin(), end, [](float v) { return v != 0.0f; }));
        EXPECT_TRUE(std::all_of(end, clip->samples.end(), [](float v) { return v == 0.0f; }));
    }
    std::remove(half.c_str());
    std::remove(huge.c_str());
}

}  // namespace
}  // namespace lumivera
