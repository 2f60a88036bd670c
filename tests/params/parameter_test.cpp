#include "params/color_parameter.h"
#include "params/controller.h"
#include "params/float_key.h"
#include "params/float_parameter.h"
#include "params/int_parameter.h"
#include "params/vector_parameter.h"
#include "support/chunk_files.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace lumivera {
namespace {

using test::Bytes;
using test::ChunkFile;

// A unique_ptr whose deleter is ReleaseObject. It holds objects returned by create and clone.
template <typename T>
using Owned = std::unique_ptr<T, ReleaseObject>;

// Puts a key at `time` holding `values` into the parameter's controller, as an editor would.
void put_key(ParameterC& parameter, int32_t time, std::initializer_list<float> values, int32_t flags = -1)
{
    ControllerC* controller = parameter.get_controller();
    // The key is used as a FloatKeyC even for integer parameters. Their key values are floats too:
    // SetValueClampsAndWritesKeys reads 6.0f back from one.
    auto* key = static_cast<FloatKeyC*>(controller->add_key(time));
    // Channels not listed stay zero. Up to four values fit, the colour's channel count.
    float v[4] = {};
    std::copy(values.begin(), values.end(), v);
    key->set_values(v);
    // The default of -1 keeps whatever flags add_key chose, such as hold on integer keys.
    if (flags >= 0) key->set_key_flags(flags);
    // Tangents are recomputed after each key so that lookups between keys take the new key into
    // account.
    controller->update_tangents();
}

TEST(Parameters, ConstructorsSetFlagsRangeAndController)
{
    // Value 9 comes out as 6 even though the boolean argument is false: the constructor clamps to
    // max 6 regardless of it.
    IntParameterC choice(nullptr, "Mode", 9, 4, 0x11, false, 0, 6);
    // The flags depend on the kind and the range. An int with range 0 to 6 gets 0x480. A float or
    // Vector3 with a non-empty range gets 0x680. Min equal to max, or a colour, gives 0x280.
    EXPECT_EQ(choice.get_param_flags(), 0x480u);
    EXPECT_EQ(choice.get_constant(), 6);  // clamped by the constructor
    EXPECT_EQ(choice.get_id(), 4);
    EXPECT_EQ(choice.get_style(), 0x11u);
    EXPECT_EQ(choice.get_name(), "Mode");
    EXPECT_EQ(choice.get_increment(), 1.0f);
    EXPECT_EQ(choice.get_controller()->get_type(), ControllerC::kInt);
    EXPECT_EQ(choice.get_controller()->get_owner_parameter(), &choice);

    // Min and max are both 0, so -3 is kept.
    IntParameterC counter(nullptr, "Count", -3, 0, 0, true, 0, 0);
    EXPECT_EQ(counter.get_param_flags(), 0x280u);
    EXPECT_EQ(counter.get_constant(), -3);

    FloatParameterC opacity(nullptr, "Opacity", 1.0f, 6, 0, false, 0.0f, 1.0f, 0.01f);
    EXPECT_EQ(opacity.get_param_flags(), 0x680u);
    EXPECT_EQ(opacity.get_controller()->get_channel_count(), 1);

    // Min and max are equal in every component, so (3, 4) is not clamped.
    Vector2ParameterC position(nullptr, "Position", {3, 4}, 0, 0x81, false, {0, 0}, {0, 0}, 0.1f);
    EXPECT_EQ(position.get_param_flags(), 0x280u);
    EXPECT_EQ(position.get_constant(), Vector2C(3, 4));
    EXPECT_EQ(position.get_controller()->get_channel_count(), 2);

    // (5, 5, 5) is clamped per component to the max, giving (1, 2, 3).
    Vector3ParameterC offset(nullptr, "Offset", {5, 5, 5}, 0, 0, false, {0, 0, 0}, {1, 2, 3}, 0.1f);
    EXPECT_EQ(offset.get_param_flags(), 0x680u);
    EXPECT_EQ(offset.get_constant(), Vector3C(1, 2, 3));
    EXPECT_EQ(offset.get_controller()->get_channel_count(), 3);

    ColorParameterC colour(nullptr, "Colour", {2, 0, 0}, 0, 0, false);
    EXPECT_EQ(colour.get_param_flags(), 0x280u);
    EXPECT_EQ(colour.get_constant(), ColorC(2, 0, 0));  // the constructor does not clamp
    EXPECT_EQ(colour.get_controller()->get_channel_count(), 4);
    // A colour steps by 1/256, and get_range answers true for it.
    EXPECT_EQ(colour.get_increment(), 1.0f / 256.0f);
    float lo = -1, hi = -1;
    EXPECT_TRUE(colour.get_range(lo, hi));

    // Default instances made through create: flags 0x80, editor value 60, a controller.
    Owned<ParameterC> fresh(static_cast<ParameterC*>(opacity.create()));
    EXPECT_EQ(fresh->get_param_flags(), 0x80u);
    EXPECT_EQ(fresh->get_editor_value(), 60);
    EXPECT_EQ(fresh->get_increment(), 0.01f);
    ASSERT_NE(fresh->get_controller(), nullptr);
    EXPECT_EQ(fresh->get_controller()->get_type(), ControllerC::kFloat);
}

TEST(Parameters, UnanimatedOrKeylessParametersAnswerTheirConstant)
{
    FloatParameterC opacity(nullptr, "Opacity", 0.25f, 0, 0, true, 0.0f, 1.0f, 0.01f);
    opacity.add_param_flags(ParamFlags::kAnimated);
    float out = -1;
    // Without the animated flag, get_value answers the constant at any time.
    opacity.get_value(100, out);
    EXPECT_EQ(out, 0.25f);

    // Keys without the animated bit are not used either.
    opacity.clear_param_flags(ParamFlags::kAnimated);
    put_key(opacity, 0, {0.75f});
    // The key at time 0 holds 0.75, but with the flag off 0.25 comes back.
    opacity.get_value(0, out);
    EXPECT_EQ(out, 0.25f);
}

TEST(Parameters, IntegerHoldKeys)
{
    IntParameterC choice(nullptr, "Mode", 0, 0, 0, true, 0, 6);
    choice.add_param_flags(ParamFlags::kAnimated);
    put_key(choice, 0, {2});
    put_key(choice, 100, {5});
    // add_key gives integer keys the hold flag, so values step between keys instead of blending.
    EXPECT_EQ(choice.get_controller()->get_key(0)->get_key_flags(), key_flags::kHold);
    // Before the first key, the first key's value applies, and the key at 0 holds up to 99. From
    // 100 the second key takes over, including past the last key.
    for (int32_t t : {-50, 0, 50, 99}) {
        int32_t out = -1;
        choice.get_value(t, out);
        EXPECT_EQ(out, 2) << t;
    }
    for (int32_t t : {100, 500}) {
        int32_t out = -1;
        choice.get_value(t, out);
        EXPECT_EQ(out, 5) << t;
    }
}

TEST(Parameters, ClampingOfAnimatedValues)
{
    FloatParameterC opacity(nullptr, "Opacity", 0.0f, 0, 0, true, 0.0f, 1.0f, 0.01f);
    opacity.add_param_flags(ParamFlags::kAnimated);
    put_key(opacity, 0, {1.2f});
    put_key(opacity, 100, {-0.5f});
    float out = 0;
    // Key values outside 0 to 1 are clamped on read: 1.2 gives 1.0 and -0.5 gives 0.0.
    opacity.get_value(0, out);
    EXPECT_EQ(out, 1.0f);
    opacity.get_value(100, out);
    EXPECT_EQ(out, 0.0f);
    // Setting min equal to max turns clamping off, so the stored 1.2 comes back unchanged.
    opacity.set_range(0.5f, 0.5f);
    EXPECT_FALSE(opacity.is_clamped());
    opacity.get_value(0, out);
    EXPECT_FLOAT_EQ(out, 1.2f);

    Vector2ParameterC position(nullptr, "Position", {0, 0}, 0, 0, true, {0, 0}, {0, 5}, 0.1f);
    // Clamping is decided for the whole vector. Because y's range is 0 to 5, x is also clamped: -3
    // becomes 0 even though x's own min and max are equal.
    EXPECT_TRUE(position.is_clamped());  // one component differs
    position.add_param_flags(ParamFlags::kAnimated);
    put_key(position, 0, {-3, 7});
    Vector2C v;
    position.get_value(0, v);
    EXPECT_EQ(v, Vector2C(0, 5));

    ColorParameterC colour(nullptr, "Colour", {2, 0, 0}, 0, 0, true);
    ColorC c;
    // Unanimated, the colour answers its unclamped constant.
    colour.get_value(0, c);
    EXPECT_EQ(c, ColorC(2, 0, 0));
    colour.add_param_flags(ParamFlags::kAnimated);
    put_key(colour, 0, {2, -1, 0.5f, 1});
    // Animated colour values are clamped per channel to 0 to 1 on read: (2, -1, 0.5, 1) gives (1,
    // 0, 0.5, 1).
    colour.get_value(0, c);
    EXPECT_EQ(c.r, 1.0f);
    EXPECT_EQ(c.g, 0.0f);
    EXPECT_EQ(c.b, 0.5f);
    EXPECT_EQ(c.a, 1.0f);
}

TEST(Parameters, SetValueClampsAndWritesKeys)
{
    IntParameterC choice(nullptr, "Mode", 0, 0, 0, true, 0, 6);
    // When not animated, set_value clamps 7 to 6 and writes the constant without creating a key.
    choice.set_value(0, 7);
    EXPECT_EQ(choice.get_constant(), 6);
    EXPECT_EQ(choice.get_controller()->get_key_count(), 0);

    choice.add_param_flags(ParamFlags::kAnimated);
    // When animated, set_value writes a key at time 40 instead, holding the clamped 6.
    choice.set_value(40, 7);
    ASSERT_EQ(choice.get_controller()->get_key_count(), 1);
    float stored = 0;
    static_cast<FloatKeyC*>(choice.get_controller()->get_key(0))->get_values(&stored);
    EXPECT_EQ(stored, 6.0f);
    choice.set_value(40, 3);  // the same key is rewritten
    EXPECT_EQ(choice.get_controller()->get_key_count(), 1);
    int32_t out = 0;
    // With a single key, that key's value is answered at any later time.
    choice.get_value(1000, out);
    EXPECT_EQ(out, 3);

    Vector3ParameterC offset(nullptr, "Offset", {}, 0, 0, true, {0, 0, 0}, {0, 0, 0}, 0.1f);
    offset.add_param_flags(ParamFlags::kAnimated);
    offset.set_value(0, {1, 2, 3});
    offset.set_value(100, {3, 6, 9});
    Vector3C v;
    // Halfway between (1, 2, 3) and (3, 6, 9) gives (2, 4, 6). The equal min and max leave these
    // values unclamped.
    offset.get_value(50, v);
    EXPECT_FLOAT_EQ(v.x, 2.0f);
    EXPECT_FLOAT_EQ(v.y, 4.0f);
    EXPECT_FLOAT_EQ(v.z, 6.0f);

    ColorParameterC colour(nullptr, "Colour", {}, 0, 0, true);
    ColorC bright(3, -1, 0.5f);
    // set_value clamps colour channels into 0 to 1 even though the constructor does not: (3, -1,
    // 0.5) is stored as (1, 0, 0.5).
    colour.set_value(0, bright);
    EXPECT_EQ(colour.get_constant(), ColorC(1, 0, 0.5f));
}

TEST(Parameters, LabelsAndEditorValue)
{
    IntParameterC choice(nullptr, "Wrap", 0, 0, 0, false, 0, 2);
    // Labels are kept sorted by key. Adding an existing key replaces its text, so key 2 ends up
    // with "c".
    choice.add_label(2, "b");
    choice.add_label(1, "a");
    choice.add_label(2, "c");
    ASSERT_EQ(choice.get_label_count(), 2);
    EXPECT_EQ(choice.get_label_key(0), 1);
    EXPECT_EQ(choice.get_label_text(0), "a");
    EXPECT_EQ(choice.get_label_key(1), 2);
    EXPECT_EQ(choice.get_label_text(1), "c");
    // An out-of-range index gives an empty text and key 0.
    EXPECT_EQ(choice.get_label_text(2), "");
    EXPECT_EQ(choice.get_label_key(-1), 0);
    choice.remove_label(1);
    // 9 matches no label and is ignored.
    choice.remove_label(9);
    EXPECT_EQ(choice.get_label_count(), 1);
    choice.clear_labels();
    EXPECT_EQ(choice.get_label_count(), 0);

    // The editor value is kept at 1 or more: both -5 and 0 become 1.
    choice.set_editor_value(-5);
    EXPECT_EQ(choice.get_editor_value(), 1);
    choice.set_editor_value(0);
    EXPECT_EQ(choice.get_editor_value(), 1);
    // An integer parameter truncates its increment toward zero: 2.9 gives 2 and -2.9 gives -2.
    choice.set_increment(2.9f);
    EXPECT_EQ(choice.get_increment(), 2.0f);
    choice.set_increment(-2.9f);
    EXPECT_EQ(choice.get_increment(), -2.0f);
}

// Saves `saved`, loads into `loaded` and checks that both answer the same at `times`.
template <typename P, typename V>
void expect_round_trip(P& saved, P& loaded, std::initializer_list<int32_t> times)
{
    ChunkFile file;
    file.write([&](ChunkWriterC& writer) { saved.save(writer); });
    // A lone parameter's load answers kOk, unlike a group's load, which answers kEnd.
    ASSERT_EQ(file.read([&](ChunkReaderC& reader) { return loaded.load(reader); }), kOk);
    EXPECT_EQ(loaded.get_param_flags(), saved.get_param_flags());
    EXPECT_EQ(loaded.get_editor_value(), saved.get_editor_value());
    EXPECT_EQ(loaded.get_increment(), saved.get_increment());
    EXPECT_EQ(loaded.get_constant(), saved.get_constant());
    EXPECT_EQ(loaded.get_controller()->get_key_count(), saved.get_controller()->get_key_count());
    for (int32_t t : times) {
        // Value-initialised so that a value get_value leaves unset still compares equal.
        V a{}, b{};
        saved.get_value(t, a);
        loaded.get_value(t, b);
        EXPECT_EQ(a, b) << t;
    }
}

TEST(Parameters, StoredFormsRoundTrip)
{
    const std::initializer_list<int32_t> times = {-10, 0, 33, 50, 99, 100, 150};
    {
        IntParameterC saved(nullptr, "Mode", 3, 0, 0, true, -1, 9);
        // The 300-character label comes back cut to 255 characters.
        saved.add_label(1, std::string(300, 'x'));
        // The negative key sorts first, so "minus" is at index 0 after loading.
        saved.add_label(-4, "minus");
        saved.set_increment(3);
        saved.set_editor_value(12);
        // The flags, including the extra 0x10000 bit, must come back unchanged.
        saved.add_param_flags(ParamFlags::kAnimated | 0x10000);
        put_key(saved, 0, {2});
        put_key(saved, 100, {8});
        // The target starts with range 0 to 0, so min and max of -1 and 9 can only come from the
        // file.
        IntParameterC loaded(nullptr, "Mode", 0, 0, 0, false, 0, 0);
        expect_round_trip<IntParameterC, int32_t>(saved, loaded, times);
        EXPECT_EQ(loaded.get_min(), -1);
        EXPECT_EQ(loaded.get_max(), 9);
        ASSERT_EQ(loaded.get_label_count(), 2);
        EXPECT_EQ(loaded.get_label_text(0), "minus");
        EXPECT_EQ(loaded.get_label_text(1), std::string(255, 'x'));
    }
    {
        FloatParameterC saved(nullptr, "Angle", 0.5f, 0, 0, true, -2.0f, 2.0f, 0.25f);
        saved.add_param_flags(ParamFlags::kAnimated);
        put_key(saved, 0, {-1});
        put_key(saved, 50, {3});
        put_key(saved, 100, {1});
        // The loop end mode must be saved as well, so that times -10 and 150, outside the keys,
        // answer the same after loading.
        saved.get_controller()->set_end_mode(ControllerC::kLoop);
        saved.get_controller()->update_tangents();
        FloatParameterC loaded;
        // The default-constructed parameter is given a float controller before loading, for the
        // stored keys to be read into.
        loaded.set_controller(new ControllerC(&loaded, ControllerC::kFloat));
        expect_round_trip<FloatParameterC, float>(saved, loaded, times);
        EXPECT_EQ(loaded.get_min(), -2.0f);
        EXPECT_EQ(loaded.get_max(), 2.0f);
    }
    {
        Vector2ParameterC saved(nullptr, "Scale", {1, 1}, 0, 0x21, true, {-1, -2}, {3, 4}, 0.01f);
        saved.add_param_flags(ParamFlags::kAnimated);
        put_key(saved, 0, {0, 0});
        put_key(saved, 100, {2, 3});
        Vector2ParameterC loaded(nullptr, "Scale", {}, 0, 0, false, {}, {}, 0.5f);
        expect_round_trip<Vector2ParameterC, Vector2C>(saved, loaded, times);
        EXPECT_EQ(loaded.get_min(), Vector2C(-1, -2));
        EXPECT_EQ(loaded.get_max(), Vector2C(3, 4));
    }
    {
        Vector3ParameterC saved(nullptr, "Offset", {1, 2, 3}, 0, 0, true, {}, {}, 0.125f);
        saved.add_param_flags(ParamFlags::kAnimated);
        put_key(saved, 0, {0, 0, 0});
        put_key(saved, 100, {2, 3, 4});
        Vector3ParameterC loaded(nullptr, "Offset", {}, 0, 0, false, {}, {}, 0.5f);
        expect_round_trip<Vector3ParameterC, Vector3C>(saved, loaded, times);
    }
    {
        // Blue is 2, outside 0 to 1. The constructor keeps it, and the round trip must keep it
        // too.
        ColorC stored(0.5f, 0.25f, 2);
        stored.a = 0.75f;
        ColorParameterC saved(nullptr, "Colour", stored, 0, 0, true);
        saved.add_param_flags(ParamFlags::kAnimated);
        put_key(saved, 0, {0, 0, 0, 1});
        put_key(saved, 100, {1, 0.5f, 0.25f, 0});
        ColorParameterC loaded(nullptr, "Colour", {}, 0, 0, false);
        expect_round_trip<ColorParameterC, ColorC>(saved, loaded, times);
    }
}

TEST(Parameters, ValueChunkLayouts)
{
    FloatParameterC opacity(nullptr, "Opacity", 1.0f, 6, 0, false, 0.0f, 1.0f, 0.01f);
    ChunkFile file;
    file.write([&](ChunkWriterC& writer) { opacity.save(writer); });
    // The header chunk holds flags 0x680, editor value 60 and an inner chunk of four bytes. Chunk
    // 0x3000 holds the value, the increment, the min and the max.
    const Bytes expected =
        Bytes()
            .chunk(0x1000, 2, Bytes().u32(0x680).i32(60).chunk(0x1000, 1, Bytes().u8(1).u8(2).u8(1).u8(1)))
            .chunk(0x3000, 2, Bytes().f32(1.0f).f32(0.01f).f32(0.0f).f32(1.0f));
    EXPECT_EQ(file.data(), expected.get());

    Vector2ParameterC scale(nullptr, "Scale", {1, 2}, 0, 0, false, {0, -1}, {5, 6}, 0.5f);
    file.write([&](ChunkWriterC& writer) { scale.save(writer); });
    const std::vector<uint8_t> data = file.data();
    // A Vector2 value chunk holds the value's x and y, the increment, then min x, min y, max x and
    // max y: 1, 2, 0.5, 0, -1, 5, 6.
    const Bytes value_chunk = Bytes().chunk(0x4000, 2, Bytes().f32(1).f32(2).f32(0.5f).f32(0).f32(-1).f32(5).f32(6));
    // Only the trailing value chunk is compared. The header chunk before it has the layout checked
    // above.
    ASSERT_GE(data.size(), value_chunk.get().size());
    EXPECT_TRUE(std::equal(value_chunk.get().begin(), value_chunk.get().end(),
                           data.end() - ptrdiff_t(value_chunk.get().size())));
}

TEST(Parameters, LoadSkipsNewerVersionsAndRefusesLongLabels)
{
    struct Case {
        const char* name;
        Bytes content;
        int result;
        int32_t value;
        int labels;
    };
    // Each case loads into a parameter with value 5 and range 0 to 9, so a result of 4 means the
    // value chunk was read. Value chunks of version 3 are skipped and version 1 is read. A chunk
    // ending after two words fails with kReadError, but the 4 read before the failure stays.
    const Case cases[] = {
        {"newer value chunk skipped", Bytes().chunk(0x2000, 3, Bytes().i32(4).i32(1).i32(0).i32(9)), kOk, 5, 0},
        {"older value chunk read", Bytes().chunk(0x2000, 1, Bytes().i32(4).i32(1).i32(0).i32(9)), kOk, 4, 0},
        {"unknown chunk skipped", Bytes().chunk(0x2FFF, 2, Bytes().i32(4)), kOk, 5, 0},
        {"label of 255 characters", Bytes().chunk(0x2001, 2, Bytes().text(std::string(255, 'a')).i32(1)), kOk, 5, 1},
        {"label of 256 characters", Bytes().chunk(0x2001, 2, Bytes().text(std::string(256, 'a')).i32(1)), kReadError, 5,
         0},
        {"label count beyond the chunk", Bytes().chunk(0x2001, 2, Bytes().u8(200).u8(0)), kReadError, 5, 0},
        {"short value chunk", Bytes().chunk(0x2000, 2, Bytes().i32(4).i32(1)), kReadError, 4, 0},
    };
    for (const Case& c : cases) {
        ChunkFile file;
        file.write_raw(c.content.get());
        IntParameterC choice(nullptr, "Mode", 5, 0, 0, false, 0, 9);
        EXPECT_EQ(file.read([&](ChunkReaderC& reader) { return choice.load(reader); }), c.result) << c.name;
        EXPECT_EQ(choice.get_constant(), c.value) << c.name;
        EXPECT_EQ(choice.get_label_count(), c.labels) << c.name;
        // None of these streams holds a flag chunk, so the constructor's 0x480 survives every
        // case.
        EXPECT_EQ(choice.get_param_flags(), 0x480u) << c.name;
    }
    // Labels stored backwards, one key twice: in key order, the later text holding, as adding
    // them one by one gives.
    ChunkFile file;
    file.write_raw(Bytes()
                       .chunk(0x2001, 2, Bytes().text("c").i32(3))
                       .chunk(0x2001, 2, Bytes().text("b").i32(2))
                       .chunk(0x2001, 2, Bytes().text("old").i32(1))
                       .chunk(0x2001, 2, Bytes().text("a").i32(1))
                       .get());
    IntParameterC choice(nullptr, "Mode", 5, 0, 0, false, 0, 9);
    // The built-in label for key 2 is replaced by the stored "b". "a" also replaces "old" for key
    // 1, giving three labels.
    choice.add_label(2, "built in");
    ASSERT_EQ(file.read([&](ChunkReaderC& reader) { return choice.load(reader); }), kOk);
    ASSERT_EQ(choice.get_label_count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(choice.get_label_key(i), i + 1);
        EXPECT_EQ(choice.get_label_text(i), std::string(1, char('a' + i)));
    }
}

TEST(Parameters, CopiesAndRestoreCopies)
{
    // Min and max are both 0, so the key values 0 and 10 are not clamped.
    FloatParameterC original(nullptr, "Angle", 0.5f, 3, 0x41, true, 0.0f, 0.0f, 1.0f);
    original.add_param_flags(ParamFlags::kAnimated);
    put_key(original, 0, {0});
    put_key(original, 100, {10});

    // A clone gets its own controller whose owner is the copy. It still answers the same
    // interpolated value at time 50.
    Owned<FloatParameterC> copy(static_cast<FloatParameterC*>(original.clone()));
    EXPECT_EQ(copy->get_name(), "Angle");
    EXPECT_EQ(copy->get_id(), 3);
    EXPECT_NE(copy->get_controller(), original.get_controller());
    EXPECT_EQ(copy->get_controller()->get_owner_parameter(), copy.get());
    float a = 0, b = 0;
    copy->get_value(50, a);
    original.get_value(50, b);
    EXPECT_EQ(a, b);

    // A restore copy shares the controller and releases nothing of it.
    Owned<FloatParameterC> keep(static_cast<FloatParameterC*>(original.make_restore_copy()));
    EXPECT_EQ(keep->get_controller(), original.get_controller());
    // set_value writes a key into the controller that the original and the restore copy share.
    // restore then brings back the kept state.
    original.set_value(200, 7.0f);
    original.restore(keep.get());
    EXPECT_EQ(original.get_constant(), 0.5f);
}

}  // namespace
}  // namespace lumivera
