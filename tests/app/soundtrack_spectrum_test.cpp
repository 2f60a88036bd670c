/*
 * Checks that SoundtrackSpectrum fills an AudioSpectrumC from the beats soundtrack with eight
 * bands. It does this in three ways: with start waiting for the analysis, with start handing it to
 * a worker whose result later frames pick up through deliver, or in bounded steps through advance.
 * Stepped levels must equal the waited ones exactly. A missing, empty or unreadable soundtrack
 * must leave no bands and exactly one diagnostic line.
 */
#include "app/soundtrack_spectrum.h"

#include "plugins/spectrum/audio_spectrum.h"
#include "support/temp_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

namespace lumivera {
namespace {

const std::filesystem::path kBeats = std::filesystem::path(LUMIVERA_TEST_DATA) / "beats.mp3";

// The highest level of band 0 between two times in seconds.
int peak_of_band0(const AudioSpectrumC& spectrum, double from, double to)
{
    int peak = 0;
    // Seconds become frame indices at sixty frames a second, so 2.0 s starts at frame 120. The end
    // is clamped to the frame count, so a window past the last frame reads nothing beyond the
    // data.
    for (int f = int(from * 60); f < std::min(int(to * 60), spectrum.get_frame_count()); ++f)
        peak = std::max(peak, int(spectrum.get_band_data(0)[f]));
    return peak;
}

TEST(SoundtrackSpectrum, LowBandFollowsTheBeatsAndRestsInTheSilence)
{
    // The same checks run twice: once with start blocking until the analysis ends, once with the
    // analysis on a worker.
    for (bool wait : {true, false}) {
        SCOPED_TRACE(wait ? "waiting" : "on a worker");
        AudioSpectrumC spectrum;
        std::ostringstream err;
        SoundtrackSpectrum feed;
        feed.start(spectrum, kBeats, wait, Diagnostics(err));
        if (!wait) {
            // Frames before the worker finishes see no bands.
            while (spectrum.get_band_count() == 0) feed.deliver();
        }
        EXPECT_EQ(err.str(), "");
        ASSERT_EQ(spectrum.get_band_count(), 8);
        // Four seconds at sixty frames a second, with two frames of slack either way.
        EXPECT_NEAR(spectrum.get_frame_count(), 4 * 60, 2);
        // Silence for the first two seconds, a kick every half second after.
        EXPECT_EQ(peak_of_band0(spectrum, 0.0, 1.9), 0);
        // The first kick after the silence falls in this window, so band 0 must rise well above
        // zero here.
        EXPECT_GT(peak_of_band0(spectrum, 2.0, 2.3), 100);
        // Between two kicks the level falls back.
        EXPECT_LT(int(spectrum.get_band_data(0)[int(2.45 * 60)]), peak_of_band0(spectrum, 2.0, 2.3));
    }
}

// In steps (a browser's page) the levels are those of waiting for them, byte for byte; a frame that
// comes before the last step finishes the analysis first; a missing soundtrack still says one line.
TEST(SoundtrackSpectrum, InStepsTheLevelsAreThoseOfWaiting)
{
    AudioSpectrumC waited;
    std::ostringstream quiet;
    SoundtrackSpectrum whole;
    whole.start(waited, kBeats, true, Diagnostics(quiet));
    // The waited run is the reference each stepped run is compared against, value for value.
    ASSERT_EQ(waited.get_band_count(), 8);
    for (const bool early_frame : {false, true}) {
        SCOPED_TRACE(early_frame ? "a frame before the last step" : "every step");
        AudioSpectrumC stepped;
        std::ostringstream err;
        SoundtrackSpectrum feed;
        feed.start_in_steps(stepped, kBeats, Diagnostics(err));
        EXPECT_EQ(stepped.get_band_count(), 0) << "nothing is decoded before the first step";
        // A single advance never finishes the analysis, so it returns false.
        EXPECT_FALSE(feed.advance(10));
        int steps = 1;
        if (early_frame) {
            // A frame arriving before the last step must finish the remaining analysis, so the
            // next advance reports done at once.
            feed.deliver();
        } else {
            while (!feed.advance(10)) ++steps;
            // More than twenty steps shows the work really was split.
            EXPECT_GT(steps, 20);
        }
        EXPECT_TRUE(feed.advance(10));
        EXPECT_EQ(err.str(), "");
        ASSERT_EQ(stepped.get_band_count(), 8);
        ASSERT_EQ(stepped.get_frame_count(), waited.get_frame_count());
        for (int band = 0; band < 8; ++band)
            EXPECT_TRUE(std::equal(waited.get_band_data(band), waited.get_band_data(band) + waited.get_frame_count(),
                                   stepped.get_band_data(band)))
                << "band " << band;
    }
    AudioSpectrumC spectrum;
    std::ostringstream err;
    SoundtrackSpectrum feed;
    feed.start_in_steps(spectrum, std::filesystem::path(LUMIVERA_TEST_DATA) / "none.mp3", Diagnostics(err));
    // With no file, the first advance already reports done and leaves the spectrum empty.
    EXPECT_TRUE(feed.advance(10));
    EXPECT_EQ(spectrum.get_band_count(), 0);
    const std::string text = err.str();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
}

TEST(SoundtrackSpectrum, MissingOrDamagedSoundtrackLeavesTheSpectrumEmpty)
{
    test::TempDir dir;
    test::write_bytes(dir.file("broken.mp3"), std::vector<uint8_t>(4000, 0x5A));
    // An empty path, a path to no file and a file that is not audio must each end the same way.
    for (const std::filesystem::path& music : {std::filesystem::path(), std::filesystem::path(dir.file("none.mp3")),
                                               std::filesystem::path(dir.file("broken.mp3"))}) {
        SCOPED_TRACE(music.string());
        AudioSpectrumC spectrum;
        std::ostringstream err;
        SoundtrackSpectrum feed;
        feed.start(spectrum, music, true, Diagnostics(err));
        EXPECT_EQ(spectrum.get_band_count(), 0);
        const std::string text = err.str();
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
        EXPECT_NE(text.find("Audio spectrum: "), std::string::npos);
    }
}

}  // namespace
}  // namespace lumivera
