/*
 * Tests AudioSpectrumC, which holds byte levels per band at 60 frames a second. It covers the
 * empty state, how update samples levels between frames, how analyse turns sample buffers into
 * levels, that stepped analysis gives the same bytes as one whole analysis, which band counts and
 * lengths it refuses, and that load keeps only a stored frame count. The timing cases use a time
 * context of 2048 ticks a second.
 */
#include "plugins/spectrum/audio_spectrum.h"

#include "docfile/chunk_reader.h"
#include "docfile/chunk_writer.h"
#include "support/temp_files.h"
#include "timeline/time_context.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace lumivera {
namespace {

TEST(AudioSpectrum, WithoutBandsAnswersZero)
{
    AudioSpectrumC spectrum;
    TimeContextC time(120, 4, 2);
    // With no bands, update still runs, and band 0 answers a level of 0 and no data.
    spectrum.update(1000, &time);
    EXPECT_EQ(spectrum.get_band_count(), 0);
    EXPECT_EQ(spectrum.get_band_value(0), 0.0f);
    EXPECT_EQ(spectrum.get_band_data(0), nullptr);
    EXPECT_EQ(spectrum.get_frames_per_second(), 60);
}

TEST(AudioSpectrum, SamplesLevelsBetweenFrames)
{
    AudioSpectrumC spectrum;
    // Band 0 holds the levels 0, 255 and 51 and band 1 holds 10, 20 and 30, over three frames;
    // levels read back divided by 255.
    const std::vector<std::vector<uint8_t>> levels{{0, 255, 51}, {10, 20, 30}};
    spectrum.set_bands(levels);
    TimeContextC time(120, 4, 2);  // 2048 ticks per second
    struct Case {
        int32_t ticks;
        float band0;
    };
    // Frame p at ticks p * 2048 / 60; halfway to the next frame mixes the two.
    for (const Case& c : {Case{0, 0.0f}, Case{2048 / 120, 0.5f}, Case{2 * 2048 / 60 + 1, 0.2f}, Case{-5, 0.0f},
                          Case{3 * 2048 / 60 + 40, 0.0f}}) {
        spectrum.update(c.ticks, &time);
        EXPECT_NEAR(spectrum.get_band_value(0), c.band0, 0.01f) << c.ticks;
    }
    spectrum.update(2 * 2048 / 60 + 10, &time);  // the last frame reads no further
    // At 78 ticks, about frame 2.29, band 1 gives exactly 30 / 255.
    EXPECT_NEAR(spectrum.get_band_value(1), 30.0f / 255.0f, 1e-6f);
}

TEST(AudioSpectrum, AnalysesSamplesIntoFrames)
{
    AudioSpectrumC spectrum;
    std::vector<float> silence(44100, 0.0f);
    // With a last argument of 0, analyse answers 0 and leaves no bands; the same call with 7
    // answers 1.
    EXPECT_EQ(spectrum.analyse(4, silence.data(), uint32_t(silence.size()), 44100, 0), 0);
    EXPECT_EQ(spectrum.get_band_count(), 0);
    EXPECT_EQ(spectrum.analyse(4, silence.data(), uint32_t(silence.size()), 44100, 7), 1);
    EXPECT_EQ(spectrum.get_band_count(), 4);
    // 44100 samples at 44100 Hz make one second, so 60 frames.
    EXPECT_EQ(spectrum.get_frame_count(), 60);
    for (int f = 0; f < 60; ++f) EXPECT_EQ(spectrum.get_band_data(0)[f], 0);

    // A low tone moves the lowest band (centre 40 Hz), not the highest.
    std::vector<float> tone(44100);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = float(std::sin(2.0 * 3.14159265358979 * 40.0 * double(i) / 44100.0));
    // Two bands this time, over one second of a 40 Hz sine; band 0's loudest frame must pass 100
    // out of 255.
    ASSERT_EQ(spectrum.analyse(2, tone.data(), uint32_t(tone.size()), 44100, 1), 1);
    int low = 0;
    for (int f = 0; f < 60; ++f) low = std::max(low, int(spectrum.get_band_data(0)[f]));
    EXPECT_GT(low, 100);
}

// An analysis in steps of any size makes the levels the whole analysis makes, byte for byte; a
// spectrum given other levels meanwhile drops the steps.
TEST(AudioSpectrum, AnalysisInStepsMakesTheSameLevels)
{
    // 2 * 44100 + 333 samples still make 120 frames, because the extra 333 samples are fewer than
    // one frame's 735.
    std::vector<float> music(44100 * 2 + 333);
    uint32_t noise = 12345;
    for (size_t i = 0; i < music.size(); ++i) {
        // A fixed-seed pseudo-random sequence, so each run analyses the same input. Read as int32
        // over 2^32, it adds noise in [-0.5, 0.5) to a sine of amplitude 0.5.
        noise = noise * 1664525u + 1013904223u;
        music[i] = float(0.5 * std::sin(double(i) * 0.01) + double(int32_t(noise)) / 4294967296.0);
    }
    AudioSpectrumC whole;
    ASSERT_EQ(whole.analyse(8, music.data(), uint32_t(music.size()), 44100, 1), 1);
    ASSERT_EQ(whole.get_frame_count(), 120);
    for (const uint32_t step : {1u, 7u, 60u, 119u, 1000u}) {
        AudioSpectrumC stepped;
        ASSERT_EQ(stepped.begin_analysis(8, music.data(), uint32_t(music.size()), 44100, 1), 1);
        // steps starts at 1 for the call that finishes, so it ends equal to the number of
        // continue_analysis calls. That number must be 120 / step rounded up: 18 for step 7 and 1
        // for step 1000.
        int steps = 1;
        while (!stepped.continue_analysis(step)) ++steps;
        EXPECT_EQ(steps, int((120 + step - 1) / step)) << "step " << step;
        ASSERT_EQ(stepped.get_band_count(), 8);
        for (int band = 0; band < 8; ++band) {
            const std::vector<uint8_t> expected(whole.get_band_data(band), whole.get_band_data(band) + 120);
            const std::vector<uint8_t> got(stepped.get_band_data(band), stepped.get_band_data(band) + 120);
            EXPECT_EQ(got, expected) << "step " << step << ", band " << band;
        }
        EXPECT_TRUE(stepped.continue_analysis(step)) << "nothing is left after the last step";
    }
    AudioSpectrumC replaced;
    ASSERT_EQ(replaced.begin_analysis(8, music.data(), uint32_t(music.size()), 44100, 1), 1);
    // After ten frames, 110 are left, so the analysis is still running when set_bands replaces the
    // levels.
    EXPECT_FALSE(replaced.continue_analysis(10));
    const std::vector<std::vector<uint8_t>> levels{{1, 2, 3}};
    replaced.set_bands(levels);
    EXPECT_TRUE(replaced.continue_analysis(1000));
    // The three frames come from the new levels, not from the stepped analysis.
    EXPECT_EQ(replaced.get_frame_count(), 3);
    EXPECT_EQ(replaced.get_band_data(0)[2], 3);
}

TEST(AudioSpectrum, RefusesBandCountsAndLengthsBeyondAnySoundtrack)
{
    std::vector<float> samples(1000, 0.5f);
    struct Case {
        const char* what;
        uint32_t bands;
        uint32_t rate;
        int expected_bands;
    };
    // The refused cases still answer 1 from analyse but leave no bands and no frames.
    for (const Case& c :
         {Case{"every band count", UINT32_MAX, 44100, 0},
          Case{"one band past the most", AudioSpectrumC::kMaxBands + 1, 44100, 0},
          Case{"a rate of 1 Hz: 60000 frames", 8, 1, 0}, Case{"the lowest rate", 8, AudioSpectrumC::kMinSampleRate, 8},
          Case{"the most bands", AudioSpectrumC::kMaxBands, 44100, int(AudioSpectrumC::kMaxBands)}}) {
        AudioSpectrumC spectrum;
        EXPECT_EQ(spectrum.analyse(c.bands, samples.data(), uint32_t(samples.size()), c.rate, 1), 1) << c.what;
        EXPECT_EQ(spectrum.get_band_count(), c.expected_bands) << c.what;
        if (c.expected_bands == 0) {
            EXPECT_EQ(spectrum.get_frame_count(), 0) << c.what;
        }
    }
    // Four billion samples at 8 kHz would be 8.9 million frames, past a day: refused without
    // reading a sample.
    AudioSpectrumC spectrum;
    // The buffer holds only 1000 floats; the refusal comes from the count and the rate alone.
    EXPECT_EQ(spectrum.analyse(1, samples.data(), UINT32_MAX, AudioSpectrumC::kMinSampleRate, 1), 1);
    EXPECT_EQ(spectrum.get_band_count(), 0);
    EXPECT_EQ(spectrum.get_frame_count(), 0);
}

TEST(AudioSpectrum, LoadsOnlyTheFrameCount)
{
    test::TempDir dir;
    const std::string path = dir.file("spectrum.dmo");
    {
        ChunkWriterC writer;
        ASSERT_EQ(writer.open(path.c_str(), kDocumentMagic), kOk);
        // An outer chunk holding one chunk with the ints 8 and 1200 and one empty version 3 chunk;
        // the reader is opened into the outer chunk before load.
        writer.begin_chunk(0x5000, 1);
        writer.begin_chunk(0x10, 1);
        writer.write_value(int32_t{8});
        writer.write_value(int32_t{1200});
        writer.end_chunk();
        writer.begin_chunk(0x20, 3);
        writer.end_chunk();
        writer.end_chunk();
        ASSERT_EQ(writer.close(), kOk);
    }
    ChunkReaderC reader;
    ASSERT_EQ(reader.open(path.c_str(), kDocumentMagic), kOk);
    ASSERT_EQ(reader.open_chunk(), kOk);
    AudioSpectrumC spectrum;
    EXPECT_EQ(spectrum.load(reader), kEnd);
    EXPECT_EQ(spectrum.get_frame_count(), 1200);
    // Although 8 is stored ahead of the frame count, load makes no bands.
    EXPECT_EQ(spectrum.get_band_count(), 0);
}

}  // namespace
}  // namespace lumivera
