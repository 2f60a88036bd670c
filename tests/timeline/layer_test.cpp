/*
 * Tests of LayerC. render_layers walks a composition's layers, and each layer's effects, from last
 * to first. Each effect gets a time made local to its layer and to its own time-segment offset,
 * and layers or effects whose segments are inactive are skipped. TestEffectC appends "name@time"
 * to a shared log so the tests can see the order. Saving writes the effects last to first as
 * class-tagged chunks, and loading inserts each one at the front, so the original order comes
 * back. Loading caps the number of effects per document and stops at an effect class the registry
 * cannot create; clone copies effects deeply, while a restore copy shares them.
 */
#include "core/class_registry.h"
#include "support/chunk_files.h"
#include "support/temp_files.h"
#include "support/test_classes.h"
#include "timeline/composition.h"
#include "timeline/layer.h"
#include "timeline/layer_traversal.h"
#include "timeline/time_segment_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumivera {
namespace {

using test::TestEffectC;

// Builds an effect with keys at the given times, whose pairs form its active spans, plus an offset
// and a render log. Pass a null log for effects that are never rendered.
TestEffectC* new_effect(const std::string& name, std::vector<int32_t> keys, int32_t offset,
                        std::vector<std::string>* log)
{
    auto* effect = new TestEffectC();
    effect->set_name(name);
    for (int32_t key : keys) effect->get_time_segments()->add_key(key);
    effect->get_time_segments()->set_offset(offset);
    effect->render_log = log;
    return effect;
}

// The composition takes the layer; the returned raw pointer is only for the test to add effects.
LayerC* new_layer(CompositionC& composition, std::vector<int32_t> keys, int32_t offset)
{
    auto* layer = new LayerC();
    for (int32_t key : keys) layer->get_time_segments()->add_key(key);
    layer->get_time_segments()->set_offset(offset);
    composition.add_layer(layer);
    return layer;
}

// An effect chunk as a layer stores it: class id, class name, then the effect's own data.
void write_effect_chunk(ChunkWriterC& writer, ClassId class_id, const char* class_name, EffectC* effect)
{
    // The chunk id matches the one the stored-order check below treats as an effect chunk.
    writer.begin_chunk(0x2000, 1);
    writer.write_class_id(class_id);
    writer.write_string(class_name);
    // A null effect writes only the class id and name, which is used for a class that must fail to
    // create.
    if (effect) effect->save(writer);
    writer.end_chunk();
}

// Loads `layer` from the file's top-level chunk with the test classes registered: the load's
// result and the reader's messages.
struct LayerLoad {
    int result;
    std::vector<std::string> messages;
};

LayerLoad load_layer(const test::ChunkFile& file, LayerC& layer)
{
    // The reader creates effects by class id through this registry, so the test classes have to be
    // registered before the load.
    ClassRegistryC registry;
    test::register_test_classes(registry);
    ChunkReaderC reader(&registry);
    // -1 tells a file that would not open apart from any load result.
    if (!file.open(reader)) return {-1, {}};
    LayerLoad load{layer.load(reader), {}};
    // The messages are collected after the load so that every message it raised is included.
    for (int i = 0; i < reader.get_error_message_count(); ++i) load.messages.emplace_back(reader.get_error_message(i));
    return load;
}

TEST(LayerTraversal, DrawsLayersAndEffectsFromLastToFirst)
{
    std::vector<std::string> log;
    CompositionC composition;
    LayerC* front = new_layer(composition, {0, 1000}, 0);
    LayerC* back = new_layer(composition, {0, 1000}, 0);
    // add_effect inserts at the front, so the list reads A, B.
    front->add_effect(new_effect("B", {0, 1000}, 0, &log));
    front->add_effect(new_effect("A", {0, 1000}, 0, &log));
    back->add_effect(new_effect("D", {0, 1000}, 0, &log));
    back->add_effect(new_effect("C", {0, 1000}, 0, &log));
    render_layers(composition, 10);
    // The back layer's effects are drawn first, and within each layer the last effect comes first.
    EXPECT_EQ(log, (std::vector<std::string>{"D@10", "C@10", "B@10", "A@10"}));
}

TEST(LayerTraversal, GivesEachEffectItsLocalTime)
{
    struct Case {
        int32_t time;
        std::vector<std::string> drawn;
    };
    // Layer offset 1000, effect offset 500: at 1600 the effect's list is asked about 600 and
    // renders at 100.
    const Case cases[] = {
        {1600, {"E@100"}},  {1000, {}},  // the layer is active, the effect not yet (its list sees 0)
        {2999, {"E@1499"}}, {3000, {}},  // the layer has ended
        {999, {}},
    };
    // Trace for 2999: the layer time is 1999, inside [0, 2000), and the effect time is 1499. At
    // 3000 the layer time is 2000 and the layer has ended; at 999 the layer time is -1.
    for (const Case& c : cases) {
        std::vector<std::string> log;
        CompositionC composition;
        LayerC* layer = new_layer(composition, {0, 2000}, 1000);
        layer->add_effect(new_effect("E", {0, 2000}, 500, &log));
        render_layers(composition, c.time);
        EXPECT_EQ(log, c.drawn) << "time " << c.time;
    }
}

TEST(LayerTraversal, SkipsLayersAndEffectsWithoutSegments)
{
    std::vector<std::string> log;
    CompositionC composition;
    // With no keys the layer is never active, so its effect never draws even though the effect has
    // its own segments.
    LayerC* hidden = new_layer(composition, {}, 0);
    hidden->add_effect(new_effect("hidden", {0, 100}, 0, &log));
    LayerC* shown = new_layer(composition, {0, 100}, 0);
    shown->add_effect(new_effect("never", {}, 0, &log));
    // Added last, "shown" sits first and is drawn last; "never" has no keys and is skipped.
    shown->add_effect(new_effect("shown", {0, 100}, 0, &log));
    render_layers(composition, 50);
    EXPECT_EQ(log, (std::vector<std::string>{"shown@50"}));
}

TEST(Layer, EffectsAreSavedLastToFirstAndLoadBackInOrder)
{
    test::ChunkFile file;
    LayerC saved;
    saved.set_name("layer one");
    saved.set_aux_value(33);
    saved.get_time_segments()->add_key(10);
    saved.get_time_segments()->add_key(20);
    // Adding C, B, A in that order makes the list read A, B, C.
    for (const char* name : {"C", "B", "A"}) saved.add_effect(new_effect(name, {1, 2}, 0, nullptr));
    file.write(0x2000, 1, [&](ChunkWriterC& writer) { saved.save(writer); });

    ClassRegistryC registry;
    test::register_test_classes(registry);

    // As stored: the settings chunk, then the effects C, B, A.
    {
        ChunkReaderC reader(&registry);
        ASSERT_TRUE(file.open(reader));
        std::vector<std::string> stored;
        // Walks the top-level chunks and skips anything that is not an effect chunk, such as the
        // settings chunk.
        end_as_ok(for_each_chunk(reader, [&](uint32_t id, uint32_t) {
            if (id != 0x2000) return int(kOk);
            ClassId class_id;
            std::string class_name;
            reader.read_class_id(class_id);
            // 256 is the longest class name the reader accepts here.
            reader.read_string(class_name, 256);
            TestEffectC effect;
            effect.load(reader);
            stored.push_back(effect.get_name());
            return int(kOk);
        }));
        EXPECT_EQ(stored, (std::vector<std::string>{"C", "B", "A"}));
    }

    // Into a layer that already holds an effect: the loaded ones go in front of it.
    ChunkReaderC reader(&registry);
    ASSERT_TRUE(file.open(reader));
    LayerC loaded;
    // Z is already present, so the test shows that loading keeps existing effects and puts the
    // loaded ones before them.
    loaded.add_effect(new_effect("Z", {1}, 0, nullptr));
    ASSERT_EQ(loaded.load(reader), kOk);
    EXPECT_EQ(loaded.get_name(), "layer one");
    EXPECT_EQ(loaded.get_aux_value(), 33);
    EXPECT_EQ(loaded.get_time_segments()->get_key_count(), 2);
    ASSERT_EQ(loaded.get_effect_count(), 4);
    for (int i = 0; i < 3; ++i) {
        EXPECT_STREQ(loaded.get_effect(i)->get_name(), saved.get_effect(i)->get_name());
        // Each loaded effect points back at the layer that now owns it.
        EXPECT_EQ(loaded.get_effect(i)->get_layer(), &loaded);
    }
    EXPECT_STREQ(loaded.get_effect(3)->get_name(), "Z");
}

TEST(Layer, ADocumentMakesAtMostTenThousandEffects)
{
    test::ChunkFile file;
    file.write(0x2000, 1, [&](ChunkWriterC& writer) {
        TestEffectC effect;
        // Writes one more effect chunk than the cap allows.
        for (int i = 0; i <= LayerC::kMaxEffectsPerDocument; ++i)
            write_effect_chunk(writer, test::kTestEffectClassId, "Test Effect", &effect);
    });
    LayerC layer;
    const LayerLoad load = load_layer(file, layer);
    EXPECT_EQ(load.result, kReadError);
    // The effects up to the cap are kept; the next one makes the load fail with one message.
    EXPECT_EQ(layer.get_effect_count(), LayerC::kMaxEffectsPerDocument);
    EXPECT_EQ(load.messages, (std::vector<std::string>{"Load Layer: more than 10000 effects in the document."}));
}

TEST(Layer, UnknownEffectClassStopsTheLayerWithItsMessage)
{
    test::ChunkFile file;
    file.write(0x2000, 1, [&](ChunkWriterC& writer) {
        TestEffectC known;
        known.set_name("kept");
        write_effect_chunk(writer, test::kTestEffectClassId, "Test Effect", &known);
        // This class id is not registered and the chunk carries no effect data.
        write_effect_chunk(writer, ClassId{0x12345678, 0x9abcdef0}, "Mystery", nullptr);
        write_effect_chunk(writer, test::kTestEffectClassId, "Test Effect", &known);
    });
    LayerC layer;
    const LayerLoad load = load_layer(file, layer);
    EXPECT_EQ(load.result, kReadError);
    EXPECT_EQ(load.messages,
              (std::vector<std::string>{
                  "Load Layer: Effect Mystery (0x12345678, 0x9abcdef0)cannot be created. Propably missing DLL."}));
    // The effect before the unknown class stays in the layer; the one after it is never read.
    ASSERT_EQ(layer.get_effect_count(), 1);
    EXPECT_STREQ(layer.get_effect(0)->get_name(), "kept");
}

TEST(Layer, CopyClonesEffectsAndRestoreCopySharesThem)
{
    CompositionC composition;
    LayerC* layer = new_layer(composition, {0, 10}, 5);
    layer->add_effect(new_effect("A", {0, 1}, 0, nullptr));
    // clone gives the copy its own effect objects and its own segment list, with the offset
    // copied.
    auto* copy = static_cast<LayerC*>(layer->clone());
    ASSERT_EQ(copy->get_effect_count(), 1);
    EXPECT_NE(copy->get_effect(0), layer->get_effect(0));
    EXPECT_EQ(copy->get_effect(0)->get_layer(), copy);
    EXPECT_NE(copy->get_time_segments(), layer->get_time_segments());
    EXPECT_EQ(copy->get_time_segments()->get_offset(), 5);
    // Both clone and make_restore_copy results are given back through release.
    copy->release();
    auto* restore = static_cast<LayerC*>(layer->make_restore_copy());
    // A restore copy shares the original's effect and segment list, so releasing it must leave
    // them to the original layer.
    EXPECT_EQ(restore->get_effect(0), layer->get_effect(0));
    EXPECT_EQ(restore->get_time_segments(), layer->get_time_segments());
    restore->release();
}

}  // namespace
}  // namespace lumivera
