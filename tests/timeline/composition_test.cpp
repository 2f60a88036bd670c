/*
 * Tests that CompositionC takes defaults, markers and saved settings from chunk files, and that
 * its effect walks reach the effects on its layers. It then checks TimeContextC's tick arithmetic.
 * Each load test writes one chunk 0x2000 through test::ChunkFile, opens it into a ChunkReaderC and
 * calls load on a fresh composition. The tick cases follow the rule ticks per second = 256 / steps
 * × beats per minute × divisions × steps / 60.
 */
#include "core/class_registry.h"
#include "support/chunk_files.h"
#include "support/temp_files.h"
#include "support/test_classes.h"
#include "timeline/composition.h"
#include "timeline/layer.h"
#include "timeline/time_context.h"

#include <gtest/gtest.h>

#include <string>

namespace lumivera {
namespace {

TEST(Composition, DefaultsWithoutSettingsChunk)
{
    test::ChunkFile file;
    file.write(0x2000, 1, [](ChunkWriterC& writer) {
        writer.begin_chunk(0x1000, 3);  // a version not read: skipped
        writer.write_value(int32_t(7));
        writer.end_chunk();
    });
    ChunkReaderC reader;
    ASSERT_TRUE(file.open(reader));
    CompositionC composition;
    ASSERT_EQ(composition.load(reader), kOk);
    EXPECT_EQ(composition.get_width(), 640);
    EXPECT_EQ(composition.get_height(), 480);
    // 20480 ticks is ten seconds at the 2048 ticks per second that TimeContext gives for 120, 4
    // and 2.
    EXPECT_EQ(composition.get_length(), 20480);
    EXPECT_EQ(composition.get_beats_per_minute(), 120);
    EXPECT_EQ(composition.get_beat_divisions(), 4);
    EXPECT_EQ(composition.get_steps_per_division(), 2);
    const float* colour = composition.get_background_colour();
    EXPECT_EQ(colour[0], 0.0f);
    EXPECT_EQ(colour[1], 0.0f);
    EXPECT_EQ(colour[2], 0.0f);
    EXPECT_EQ(colour[3], 1.0f);
}

TEST(Composition, MarkersKeepTheLastOfAKeyAndComeOutSorted)
{
    test::ChunkFile file;
    file.write(0x2000, 1, [](ChunkWriterC& writer) {
        struct Marker {
            uint32_t version;
            const char* name;
            int32_t key;
            int32_t value;
        };
        // Key 300 appears twice, so "again" must replace "late". The version 1 marker carries no
        // value field.
        for (const Marker& m : {Marker{2, "late", 300, 3}, Marker{2, "first", 100, 1}, Marker{2, "again", 300, 4},
                                Marker{1, "old form", 200, 0}}) {
            writer.begin_chunk(0x3000, m.version);
            writer.write_string(m.name);
            writer.write_value(m.key);
            if (m.version == 2) writer.write_value(m.value);
            writer.end_chunk();
        }
    });
    ChunkReaderC reader;
    ASSERT_TRUE(file.open(reader));
    CompositionC composition;
    ASSERT_EQ(composition.load(reader), kOk);
    ASSERT_EQ(composition.get_marker_count(), 3);
    EXPECT_EQ(composition.get_marker(0)->key, 100);
    EXPECT_EQ(composition.get_marker(1)->key, 200);
    // A version 1 marker loads with value 0.
    EXPECT_EQ(composition.get_marker(1)->value, 0);
    EXPECT_EQ(composition.get_marker(2)->name, "again");
    EXPECT_EQ(composition.get_marker(2)->value, 4);
    // Past the last marker, the getter answers nullptr.
    EXPECT_EQ(composition.get_marker(3), nullptr);
}

TEST(Composition, SaveAndLoadRoundTripCutsLongNames)
{
    test::ChunkFile file;
    CompositionC saved;
    saved.set_name(std::string(300, 'n'));
    saved.set_size(400, 240);
    saved.set_length(4096);
    saved.set_tempo(90, 3, 4);
    saved.set_aux_time_value(9);
    saved.set_aux_value(-5);
    saved.set_background_colour(0.1f, 0.2f, 0.3f, 0.4f);
    saved.add_marker(50, "m", 7);
    auto* layer = new LayerC();
    layer->set_name("L");
    saved.add_layer(layer);
    file.write(0x2000, 1, [&](ChunkWriterC& writer) { saved.save(writer); });

    ChunkReaderC reader;
    ASSERT_TRUE(file.open(reader));
    CompositionC loaded;
    ASSERT_EQ(loaded.load(reader), kOk);
    // The 300-character name comes back cut to 255.
    EXPECT_EQ(loaded.get_name(), std::string(255, 'n'));
    EXPECT_EQ(loaded.get_width(), 400);
    EXPECT_EQ(loaded.get_height(), 240);
    EXPECT_EQ(loaded.get_length(), 4096);
    EXPECT_EQ(loaded.get_beats_per_minute(), 90);
    EXPECT_EQ(loaded.get_beat_divisions(), 3);
    EXPECT_EQ(loaded.get_steps_per_division(), 4);
    EXPECT_EQ(loaded.get_aux_time_value(), 9);
    EXPECT_EQ(loaded.get_aux_value(), -5);
    EXPECT_EQ(loaded.get_background_colour()[1], 0.2f);
    ASSERT_EQ(loaded.get_marker_count(), 1);
    EXPECT_EQ(loaded.get_marker(0)->value, 7);
    ASSERT_EQ(loaded.get_layer_count(), 1);
    EXPECT_EQ(loaded.get_layer(0)->get_name(), "L");
    // Loading points each layer back to the composition that loaded it.
    EXPECT_EQ(loaded.get_layer(0)->get_composition(), &loaded);
}

TEST(Composition, InitialisesEffectsAndClearsTheirReferences)
{
    CompositionC composition;
    auto* layer = new LayerC();
    composition.add_layer(layer);
    auto* effect = new test::TestEffectC();
    layer->add_effect(effect);
    // The reference gives clear_effect_references something to clear. Each of the three walks
    // answers 1 for the single effect.
    effect->add_reference(layer);
    EXPECT_EQ(composition.initialise_effects(1, nullptr), 1);
    EXPECT_EQ(effect->initialise_count, 1);
    EXPECT_EQ(composition.clear_effect_references(), 1);
    EXPECT_EQ(effect->get_reference_count(), 0);
    EXPECT_EQ(composition.update_parameter_references(), 1);
}

TEST(TimeContext, TickRate)
{
    struct Case {
        int32_t beats_per_minute, beat_divisions, steps_per_division;
        double ticks_per_second;
        int32_t step_length;
    };
    // Worked case: 256 / 2 × 120 × 4 × 2 / 60 = 2048 ticks per second, with a step length of 256 /
    // 2 = 128. With 3 steps the step length is 256 / 3 cut to 85.
    const Case cases[] = {
        {120, 4, 2, 2048.0, 128},
        {60, 1, 2, 256.0, 128},
        {60, 1, 3, 256.0, 85},
        // A tempo field that is not positive falls back to its default for the rate.
        {0, 4, 2, 2048.0, 128},
        {120, 0, 2, 2048.0, 128},
        {120, 4, 0, 2048.0, 128},
        {-60, 4, 2, 2048.0, 128},
    };
    for (const Case& c : cases) {
        TimeContextC context(c.beats_per_minute, c.beat_divisions, c.steps_per_division);
        EXPECT_DOUBLE_EQ(context.get_ticks_per_second(), c.ticks_per_second) << c.beats_per_minute;
        EXPECT_DOUBLE_EQ(context.get_seconds_per_tick(), 1.0 / c.ticks_per_second);
        EXPECT_EQ(context.get_step_length(), c.step_length);
        // The getter returns the tempo as given, 0 and -60 included, even though the rate used the
        // default.
        EXPECT_EQ(context.get_beats_per_minute(), c.beats_per_minute);
    }
    TimeContextC context(120, 4, 2);
    // 1500 units at 1000 per second are 1.5 s, which is 3072 ticks at 2048 per second. Going back,
    // 1024 ticks are 0.5 s, which is 500 units.
    EXPECT_DOUBLE_EQ(context.to_ticks(1500.0, 1000.0), 3072.0);
    EXPECT_DOUBLE_EQ(context.from_ticks(1024.0, 1000.0), 500.0);
    context.set_tempo(60, 1, 2);
    EXPECT_DOUBLE_EQ(context.get_ticks_per_second(), 256.0);
    EXPECT_EQ(context.get_frame_number(), 0);
}

TEST(TimeContext, RateFollowsTheWrittenOrderOfOperations)
{
    // (256 / 3) x 100 x 7 x 3 x (1/60) in doubles, one step at a time.
    double expected = 256.0 / 3.0;
    expected = expected * 100.0;
    expected = expected * 7.0;
    expected = expected * 3.0;
    expected = expected * (1.0 / 60.0);
    // EXPECT_EQ compares exactly, so the function must round like these steps taken in this order.
    // A different grouping can differ in the last bit.
    EXPECT_EQ(TimeContextC::compute_ticks_per_second(100, 7, 3), expected);
}

}  // namespace
}  // namespace lumivera
