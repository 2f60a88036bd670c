/*
 * Exercises ControllerC in three ways: the values its keys give at a time, the key list it keeps,
 * and its stored chunk form. Curve tests build a one-channel float controller with make_curve.
 * That helper adds the keys, sets their values and flags, and only then calls update_tangents,
 * because tangents come from neighbouring keys and are not refreshed when a key changes. File-key
 * tests check how a time maps to a file handle and a local time. Stored-form tests save or
 * hand-build chunk bytes inside the top-level chunk of a ChunkFile, then load them back through a
 * real ChunkReaderC and check the keys, the results and the reader's messages.
 */
#include "params/controller.h"
#include "params/file_key.h"
#include "params/float_key.h"
#include "support/chunk_files.h"
#include "timeline/file_handle.h"

#include <gtest/gtest.h>

#include <climits>
#include <initializer_list>
#include <memory>
#include <vector>

namespace lumivera {
namespace {

using test::Bytes;
using test::ChunkFile;

// One key as make_curve applies it: its time, the value of the single channel, and its key flags.
struct KeySetting {
    int32_t time;
    float value;
    int32_t flags;
};

// A one-channel float controller with the given keys; tangents computed as a load would.
std::unique_ptr<ControllerC, ReleaseObject> make_curve(std::initializer_list<KeySetting> keys, int start_mode = 1,
                                                       int end_mode = 1)
{
    // The deleter is ReleaseObject, not plain delete; the first constructor argument stays null in
    // every test here.
    std::unique_ptr<ControllerC, ReleaseObject> controller(new ControllerC(nullptr, ControllerC::kFloat));
    controller->set_start_mode(start_mode);
    controller->set_end_mode(end_mode);
    for (const KeySetting& setting : keys) {
        // The cast holds because the controller has float type. add_key places keys in time order,
        // so a later key can shift the indices of earlier ones.
        auto* key = static_cast<FloatKeyC*>(controller->add_key(setting.time));
        key->set_values(&setting.value);
        key->set_key_flags(setting.flags);
    }
    // Runs once after all keys exist, so each smooth key sees its final neighbours; running it per
    // key would leave earlier tangents based on a partial list.
    controller->update_tangents();
    return controller;
}

// The index must be in range: get_key answers null for -1 or for the key count, and this
// dereferences the result.
FloatKeyC& float_key(const ControllerC& controller, int index)
{
    return *static_cast<FloatKeyC*>(controller.get_key(index));
}

float value_at(const ControllerC& controller, int32_t time)
{
    // The sentinel stays in place if get_float writes nothing, so a skipped write fails the
    // comparison instead of matching by chance.
    float out = -999.0f;
    controller.get_float(out, time);
    return out;
}

constexpr int32_t kLin = key_flags::kLinear;
constexpr int32_t kSmooth = key_flags::kSmooth;
constexpr int32_t kHoldKey = key_flags::kHold;

TEST(KeyInterpolation, LinearSegmentsAndOutOfRangeModes)
{
    struct Case {
        int start_mode;
        int end_mode;
        int32_t time;
        float expected;
    };
    // Keys are (0, 0) and (100, 10). Mode 1 holds the end values, and modes 2 and 3 wrap into the
    // span: end mode 2 sends 130 to 30, giving 3, and start mode 2 sends -30 to 70, giving 7. A
    // wrapped time that lands on a span boundary takes the far key, so 100 under end mode 2 gives
    // 0 and -100 under start mode 2 gives 10. The unknown modes 7 and 0 act as a hold.
    const Case cases[] = {
        {1, 1, 50, 5.0f},   {1, 1, -20, 0.0f},   {1, 1, 300, 10.0f}, {1, 2, 130, 3.0f},
        {2, 1, -30, 7.0f},  {2, 1, -100, 10.0f}, {3, 3, 230, 3.0f},  {1, 2, 100, 0.0f},
        {1, 1, 100, 10.0f}, {1, 1, 0, 0.0f},     {7, 0, -5, 0.0f},   {7, 0, 500, 10.0f},
    };
    for (const Case& c : cases) {
        auto curve = make_curve({{0, 0.0f, kLin}, {100, 10.0f, kLin}}, c.start_mode, c.end_mode);
        EXPECT_FLOAT_EQ(value_at(*curve, c.time), c.expected)
            << "modes " << c.start_mode << "/" << c.end_mode << " at " << c.time;
    }
}

TEST(KeyInterpolation, HoldKeyKeepsItsValueUntilTheNextKey)
{
    auto curve = make_curve({{0, 2.0f, kHoldKey}, {100, 5.0f, kLin}});
    // The hold key's value covers the whole half-open segment [0, 100); the next key takes over
    // only at 100.
    for (int32_t t : {0, 1, 50, 99}) EXPECT_FLOAT_EQ(value_at(*curve, t), 2.0f) << t;
    EXPECT_FLOAT_EQ(value_at(*curve, 100), 5.0f);
}

TEST(KeyInterpolation, KeysSharingATimeStartTheSegmentFromTheLaterKey)
{
    auto curve = make_curve({{0, 0.0f, kLin}, {50, 1.0f, kLin}, {50, 20.0f, kLin}, {100, 30.0f, kLin}});
    // add_key keeps the curve, so give the keys at 50 their values after sorting.
    float a = 1.0f, b = 20.0f;
    float_key(*curve, 1).set_values(&a);
    float_key(*curve, 2).set_values(&b);
    // Of the two keys at 50, the later one (index 2, value 20) is in effect at 50 and starts the
    // segment to 100, so 75 lies halfway from 20 to 30. Before 50 the segment ends at the first
    // key of the pair, so 25 lies halfway from 0 to 1.
    EXPECT_FLOAT_EQ(value_at(*curve, 50), 20.0f);
    EXPECT_FLOAT_EQ(value_at(*curve, 75), 25.0f);
    EXPECT_FLOAT_EQ(value_at(*curve, 25), 0.5f);
}

TEST(KeyInterpolation, Ease)
{
    // With a = b = 0, ease returns u unchanged.
    EXPECT_FLOAT_EQ(ControllerC::ease(0.5f, 0.0f, 0.0f), 0.5f);
    // With a = 0.5 and b = 0 the scale is k = 1 / (2 - a - b) = 2/3, and the start part k * u * u
    // / a gives (2/3) * 0.0625 / 0.5 = 1/12.
    EXPECT_FLOAT_EQ(ControllerC::ease(0.25f, 0.5f, 0.0f), 1.0f / 12.0f);
    // The ends stay fixed at 0 and 1 whatever the ease amounts are.
    EXPECT_FLOAT_EQ(ControllerC::ease(0.0f, 0.5f, 0.5f), 0.0f);
    EXPECT_FLOAT_EQ(ControllerC::ease(1.0f, 0.5f, 0.5f), 1.0f);
    // a + b = 2 scales both to 0.5: k = 1, so u = 0.25 gives 2 * 0.0625.
    EXPECT_FLOAT_EQ(ControllerC::ease(0.25f, 1.0f, 1.0f), 0.125f);
    EXPECT_FLOAT_EQ(ControllerC::ease(0.75f, 1.0f, 1.0f), 1.0f - 0.125f);
    // The middle part is a straight line: (u * 2 - a) * k with k = 2/3.
    EXPECT_FLOAT_EQ(ControllerC::ease(0.6f, 0.5f, 0.0f), (0.6f * 2.0f - 0.5f) * (1.0f / 1.5f));

    auto curve = make_curve({{0, 0.0f, kLin}, {100, 12.0f, kLin}});
    float_key(*curve, 0).set_ease_out(0.5f);
    // An ease-out of 0.5 on the first key turns u = 0.25 into 1/12, as above, so the linear
    // segment from 0 to 12 gives 12 * 1/12 = 1.
    EXPECT_FLOAT_EQ(value_at(*curve, 25), 1.0f);
}

TEST(KeyInterpolation, TwoSmoothKeys)
{
    auto curve = make_curve({{0, 0.0f, kSmooth}, {100, 10.0f, kSmooth}});
    float t = 0;
    float_key(*curve, 0).get_out_tangents(&t);
    // With only two keys, each end tangent is the value difference to the neighbour, 10 - 0.
    EXPECT_FLOAT_EQ(t, 10.0f);
    float_key(*curve, 1).get_in_tangents(&t);
    EXPECT_FLOAT_EQ(t, 10.0f);
    // At u = 0.5, h10 = 0.125 and h11 = -0.125, so equal tangents cancel and only h01 = 0.5 times
    // 10 remains.
    EXPECT_FLOAT_EQ(value_at(*curve, 50), 5.0f);
    // u = 0.25: h01 = 0.15625, h10 = 0.140625, h11 = -0.046875.
    EXPECT_FLOAT_EQ(value_at(*curve, 25), 10.0f * -0.046875f + 10.0f * 0.140625f + 10.0f * 0.15625f);

    // Tension scales both tangents by (1 - T).
    float_key(*curve, 0).set_tension(0.5f);
    // Setting the tension alone leaves the stored tangent as it was until update_tangents runs
    // again; with T = 0.5 the out tangent becomes 10 * 0.5.
    curve->update_tangents();
    float_key(*curve, 0).get_out_tangents(&t);
    EXPECT_FLOAT_EQ(t, 5.0f);
}

TEST(KeyInterpolation, TcbTangentsOfTheMiddleKey)
{
    struct Case {
        float continuity;
        float in;
        float out;
    };
    // The keys (0, 0), (10, 10) and (30, 0) make key 1 a peak. With continuity 0 its in and out
    // tangents are both 0, and continuity 0.5 pulls them apart to -25/6 and 35/6.
    const Case cases[] = {{0.0f, 0.0f, 0.0f}, {0.5f, -25.0f / 6.0f, 35.0f / 6.0f}};
    for (const Case& c : cases) {
        auto curve = make_curve({{0, 0.0f, kSmooth}, {10, 10.0f, kSmooth}, {30, 0.0f, kSmooth}});
        float_key(*curve, 1).set_continuity(c.continuity);
        curve->update_tangents();
        float in = 99, out = 99;
        float_key(*curve, 1).get_in_tangents(&in);
        float_key(*curve, 1).get_out_tangents(&out);
        EXPECT_NEAR(in, c.in, 1e-5) << c.continuity;
        EXPECT_NEAR(out, c.out, 1e-5) << c.continuity;
    }
}

TEST(KeyInterpolation, EndKeyTangentsWithAndWithoutLoop)
{
    // Start and end tangents aim at the neighbour; the loop computes TCB tangents across the wrap.
    struct Case {
        int mode;
        float first_out;
        float last_in;
    };
    // Modes 1 and 2 give the same end tangents, 15 and -15, so only mode 3 looks across the wrap,
    // and there both end tangents come out as 0.
    const Case cases[] = {{1, 15.0f, -15.0f}, {2, 15.0f, -15.0f}, {3, 0.0f, 0.0f}};
    for (const Case& c : cases) {
        auto curve = make_curve({{0, 0.0f, kSmooth}, {10, 10.0f, kSmooth}, {30, 0.0f, kSmooth}}, c.mode, c.mode);
        float out = 99, in = 99;
        float_key(*curve, 0).get_out_tangents(&out);
        float_key(*curve, 2).get_in_tangents(&in);
        EXPECT_NEAR(out, c.first_out, 1e-5) << c.mode;
        EXPECT_NEAR(in, c.last_in, 1e-5) << c.mode;
    }
    // A linear key before a smooth one gets a start tangent, a linear key after one an end tangent.
    auto curve = make_curve({{0, 0.0f, kLin}, {10, 10.0f, kSmooth}, {30, 0.0f, kLin}});
    float out = 99, in = 99;
    float_key(*curve, 0).get_out_tangents(&out);
    float_key(*curve, 2).get_in_tangents(&in);
    // Linear end keys next to a smooth key get the same 15 and -15 as smooth end keys in modes 1
    // and 2.
    EXPECT_NEAR(out, 15.0f, 1e-5);
    EXPECT_NEAR(in, -15.0f, 1e-5);
}

TEST(KeyInterpolation, TypedGetters)
{
    auto curve = make_curve({{0, -2.7f, kLin}});
    int32_t i = 0;
    // Time 5 lies after the only key, so the held value -2.7 is read; get_int cuts toward zero to
    // give -2, not -3.
    curve->get_int(i, 5);
    EXPECT_EQ(i, -2);

    auto huge = make_curve({{0, 1e20f, kLin}});
    huge->get_int(i, 0);
    // A value beyond the int32_t range clamps to INT32_MAX instead of overflowing.
    EXPECT_EQ(i, INT32_MAX);

    ControllerC empty(nullptr, ControllerC::kColor);
    float out[4] = {9, 9, 9, 9};
    // A color controller has four channels; with no keys, evaluate writes zeros over the 9s, which
    // the sum of all four then shows.
    empty.evaluate(out, 10);
    EXPECT_EQ(out[0] + out[1] + out[2] + out[3], 0.0f);
}

TEST(KeyInterpolation, ZeroSpanAndExtremeTimesStayDefined)
{
    // All keys at one time: repeating has no span to wrap into, so the end keys hold.
    auto same = make_curve({{50, 1.0f, kLin}, {50, 2.0f, kLin}}, 2, 3);
    float a = 1.0f, b = 2.0f;
    float_key(*same, 0).set_values(&a);
    float_key(*same, 1).set_values(&b);
    // Before the pair the first key holds (1), after it the last key holds (2), and at 50 the
    // later key of the pair wins, as in the shared-time test.
    EXPECT_FLOAT_EQ(value_at(*same, 0), 1.0f);
    EXPECT_FLOAT_EQ(value_at(*same, 100), 2.0f);
    EXPECT_FLOAT_EQ(value_at(*same, 50), 2.0f);

    // The span from INT32_MIN to INT32_MAX is 2^32 - 1, which does not fit in int32_t, so wrapping
    // under mode 3 at the start and mode 2 at the end must not overflow. The check v == v fails
    // only for NaN.
    auto wide = make_curve({{INT32_MIN, 0.0f, kSmooth}, {0, 5.0f, kSmooth}, {INT32_MAX, 10.0f, kSmooth}}, 3, 2);
    for (int32_t t : {INT32_MIN, INT32_MIN + 1, -1, 0, 1, INT32_MAX - 1, INT32_MAX}) {
        const float v = value_at(*wide, t);
        EXPECT_TRUE(v == v) << t;
    }
}

TEST(FileKeys, LocalTimeOfTheKeyInEffect)
{
    FileHandleC file;
    ControllerC controller(nullptr, ControllerC::kFile);
    // A file controller has no value channels.
    EXPECT_EQ(controller.get_channel_count(), 0);
    auto* key = static_cast<FileKeyC*>(controller.add_key(100));
    EXPECT_EQ(key->get_key_flags(), key_flags::kFileKey);
    key->set_file(&file);
    key->set_time_offset(20);
    key->set_time_scale(2.0f);

    FileHandleC* found = nullptr;
    int32_t local = 0;
    // Local time is (time + offset - key time) * scale: (130 + 20 - 100) * 2 = 100.
    controller.get_file(found, local, 130);
    EXPECT_EQ(found, &file);
    EXPECT_EQ(local, 100);
    // Before the first key that key still applies, giving (50 + 20 - 100) * 2 = -60.
    controller.get_file(found, local, 50);
    EXPECT_EQ(local, -60);

    // A second key continues the file and scale of the key in effect before it, offset 0.
    auto* second = static_cast<FileKeyC*>(controller.add_key(300));
    EXPECT_EQ(second->get_file(), &file);
    EXPECT_EQ(second->get_time_scale(), 2.0f);
    EXPECT_EQ(second->get_time_offset(), 0);
    controller.set_end_mode(ControllerC::kRepeat);
    controller.get_file(found, local, 350);  // wraps to 150: (150 + 20 - 100) * 2
    EXPECT_EQ(local, 140);

    ControllerC empty(nullptr, ControllerC::kFile);
    found = &file;
    empty.get_file(found, local, 10);
    // With no keys, get_file clears both outputs instead of leaving the caller's values.
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(local, 0);
}

TEST(Controller, AddKeyKeepsTheCurveAndSetsTheKindOfKey)
{
    auto curve = make_curve({{0, 0.0f, kLin}, {100, 10.0f, kLin}});
    auto* key = static_cast<FloatKeyC*>(curve->add_key(30));
    float v = 0;
    key->get_values(&v);
    // A key added inside the curve takes the curve's value there, 3 at time 30 on the line from 0
    // to 10, and lands at index 1 by time.
    EXPECT_FLOAT_EQ(v, 3.0f);
    EXPECT_EQ(key->get_key_flags(), kSmooth);
    EXPECT_EQ(curve->get_key(1), key);

    ControllerC ints(nullptr, ControllerC::kInt);
    // Default flags follow the controller type: hold for int keys, smooth for float keys and for a
    // default-constructed controller.
    EXPECT_EQ(ints.add_key(5)->get_key_flags(), kHoldKey);
    ControllerC none;
    EXPECT_EQ(none.get_channel_count(), 0);
    EXPECT_EQ(none.add_key(5)->get_key_flags(), kSmooth);
}

TEST(Controller, ListOperations)
{
    auto curve = make_curve({{10, 1.0f, kLin}, {20, 2.0f, kLin}, {30, 3.0f, kLin}});
    // Out-of-range indices give null.
    EXPECT_EQ(curve->get_key(-1), nullptr);
    EXPECT_EQ(curve->get_key(3), nullptr);
    EXPECT_EQ(curve->find_key(20), curve->get_key(1));
    // find_key matches exact times only.
    EXPECT_EQ(curve->find_key(25), nullptr);
    EXPECT_EQ(curve->get_start_time(), 10);
    EXPECT_EQ(curve->get_end_time(), 30);

    curve->get_key(0)->set_time(40);
    // set_time does not reorder the keys; sort_keys moves the key from the front to index 2.
    curve->sort_keys();
    EXPECT_EQ(curve->get_key(2)->get_time(), 40);

    // Out-of-range deletes are ignored; deleting index 0 makes 30 the new start time.
    curve->delete_key(5);
    curve->delete_key(-1);
    EXPECT_EQ(curve->get_key_count(), 3);
    curve->delete_key(0);
    EXPECT_EQ(curve->get_key_count(), 2);
    EXPECT_EQ(curve->get_start_time(), 30);

    std::unique_ptr<ControllerC, ReleaseObject> copy(static_cast<ControllerC*>(curve->clone()));
    ASSERT_EQ(copy->get_key_count(), 2);
    // clone copies the keys into new objects, so the copy's keys have different addresses but
    // evaluate the same.
    EXPECT_NE(copy->get_key(0), curve->get_key(0));
    EXPECT_FLOAT_EQ(value_at(*copy, 35), value_at(*curve, 35));

    ControllerC empty;
    // With no keys, start and end times are 0.
    EXPECT_EQ(empty.get_start_time(), 0);
    EXPECT_EQ(empty.get_end_time(), 0);
    // kColor sets four channels; the unknown type 9 is stored but leaves the channel count as it
    // was.
    empty.set_type(ControllerC::kColor);
    EXPECT_EQ(empty.get_channel_count(), 4);
    empty.set_type(9);
    EXPECT_EQ(empty.get_channel_count(), 4);
    EXPECT_EQ(empty.get_type(), 9);
}

TEST(ControllerStoredForm, OneKeyByteForByte)
{
    ControllerC controller(nullptr, ControllerC::kFloat);
    auto* key = static_cast<FloatKeyC*>(controller.add_key(100));
    const float half = 0.5f;
    key->set_values(&half);
    key->set_key_flags(0x05);  // the mark bit is never stored

    ChunkFile file;
    file.write([&](ChunkWriterC& writer) { controller.save(writer); });
    // A settings chunk 0x1000, version 1, holds the channel count, the type byte, the start mode
    // and the end mode. A key chunk 0x2000, version 1, follows with 43 bytes: a 12-byte header,
    // then key version 2, value count 1, the value, the time, the flags byte and five zero floats.
    const Bytes expected = Bytes()
                               .chunk(0x1000, 1, Bytes().u8(1).u8(2).u8(1).u8(1))
                               .u32(0x2000)
                               .u32(1)
                               .u32(43)
                               .u8(2)
                               .u8(1)
                               .f32(0.5f)
                               .i32(100)
                               .u8(0x04)
                               .f32(0)
                               .f32(0)
                               .f32(0)
                               .f32(0)
                               .f32(0);
    // data() starts after the magic and the 12-byte top-level chunk header, so only the
    // controller's own chunks are compared.
    EXPECT_EQ(file.data(), expected.get());
}

TEST(ControllerStoredForm, RoundTripSortsAndComputesTangents)
{
    // Keys stored in the order 100, 0, 50 come back sorted.
    auto curve = make_curve({{0, 0.0f, kSmooth}, {50, 10.0f, kSmooth}, {100, 0.0f, kSmooth}}, 2, 3);
    ChunkFile file;
    file.write([&](ChunkWriterC& writer) {
        writer.begin_chunk(0x1000, 1);
        // One channel, the type byte, start mode 2 and end mode 3; the checks on the loaded modes
        // match these.
        const uint8_t settings[4] = {1, 2, 2, 3};
        writer.write(settings, 4);
        writer.end_chunk();
        // Stores keys with times 100, 0 and 50, so the load has to sort them.
        for (int i : {2, 0, 1}) {
            writer.begin_chunk(0x2000, 1);
            curve->get_key(i)->save(writer);
            writer.end_chunk();
        }
    });
    ControllerC loaded(nullptr, ControllerC::kFloat);
    EXPECT_EQ(file.read([&](ChunkReaderC& reader) { return loaded.load(reader); }), kOk);
    ASSERT_EQ(loaded.get_key_count(), 3);
    EXPECT_EQ(loaded.get_key(0)->get_time(), 0);
    EXPECT_EQ(loaded.get_key(1)->get_time(), 50);
    EXPECT_EQ(loaded.get_key(2)->get_time(), 100);
    EXPECT_EQ(loaded.get_start_mode(), 2);
    EXPECT_EQ(loaded.get_end_mode(), 3);
    // The times cover both out-of-range modes and the inside of the span, so matching the source
    // curve shows the tangents were recomputed after sorting.
    for (int32_t t : {-30, 10, 25, 75, 130}) EXPECT_FLOAT_EQ(value_at(loaded, t), value_at(*curve, t)) << t;
}

TEST(ControllerStoredForm, LoadedTwiceInADocumentTheKeysAddUpAndSettleOnce)
{
    // A document storing one controller twice: the second load appends, as specified, and the
    // keys are put in order and given tangents when the document has been read.
    auto curve = make_curve({{0, 0.0f, kSmooth}, {25, 4.0f, kSmooth}, {50, 10.0f, kSmooth}, {100, 0.0f, kSmooth}});
    ChunkFile file;
    file.write([&](ChunkWriterC& writer) {
        for (const auto& stored : {std::vector<int>{3, 0}, std::vector<int>{2, 1}}) {
            writer.begin_chunk(0x100, 1);
            writer.begin_chunk(0x1000, 1);
            const uint8_t settings[4] = {1, 2, 1, 1};
            writer.write(settings, 4);
            writer.end_chunk();
            for (int i : stored) {
                writer.begin_chunk(0x2000, 1);
                curve->get_key(i)->save(writer);
                writer.end_chunk();
            }
            writer.end_chunk();
        }
    });
    ControllerC loaded(nullptr, ControllerC::kFloat);
    ChunkReaderC reader;
    ASSERT_TRUE(file.open(reader));
    // After defer_settling, each load appends its keys without sorting them or computing tangents;
    // settle_deferred then does both once.
    reader.defer_settling();
    EXPECT_EQ(end_as_ok(for_each_chunk(reader, [&](uint32_t, uint32_t) { return loaded.load(reader); })), kOk);
    // The keys are still in stored order, and the first stored key has time 100.
    EXPECT_EQ(loaded.get_key(0)->get_time(), 100) << "not settled before the document ends";
    reader.settle_deferred();
    // Four keys: two from each load, none of them replaced.
    ASSERT_EQ(loaded.get_key_count(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(loaded.get_key(i)->get_time(), curve->get_key(i)->get_time());
    for (int32_t t : {-30, 10, 25, 40, 75, 130}) EXPECT_FLOAT_EQ(value_at(loaded, t), value_at(*curve, t)) << t;
}

TEST(ControllerStoredForm, FileKeys)
{
    FileHandleC handle;
    handle.set_index(3);
    ControllerC controller(nullptr, ControllerC::kFile);
    auto* key = static_cast<FileKeyC*>(controller.add_key(100));
    key->set_file(&handle);
    key->set_time_offset(20);
    key->set_time_scale(2.0f);
    controller.add_key(200);
    // The second key took the first key's file when it was added, so it is cleared here to store a
    // key without a file.
    static_cast<FileKeyC*>(controller.get_key(1))->set_file(nullptr);

    ChunkFile file;
    file.write([&](ChunkWriterC& writer) { controller.save(writer); });
    ControllerC loaded;
    ChunkReaderC reader;
    // The caller's reader is kept so that its pending file patches can be inspected after the
    // load.
    EXPECT_EQ(file.read([&](ChunkReaderC& r) { return loaded.load(r); }, &reader), kOk);
    ASSERT_EQ(loaded.get_key_count(), 2);
    // A default-constructed controller takes its type from the stored settings.
    EXPECT_EQ(loaded.get_type(), ControllerC::kFile);
    // Key 0 waits for its file; key 1 (file number -1) has none and asks for nothing.
    ASSERT_EQ(reader.get_file_handle_patch_count(), 1);
    // The reader records the stored file index, 3, together with a slot to fill.
    EXPECT_EQ(reader.get_file_handle_patch_index(0), 3);
    auto* loaded_key = static_cast<FileKeyC*>(loaded.get_key(0));
    *reader.get_file_handle_patch_target(0) = &handle;
    // Writing the handle through the patch target sets key 0's file directly.
    EXPECT_EQ(loaded_key->get_file(), &handle);
    EXPECT_EQ(loaded_key->get_time_offset(), 20);
    EXPECT_EQ(loaded_key->get_time_scale(), 2.0f);
    EXPECT_EQ(static_cast<FileKeyC*>(loaded.get_key(1))->get_file(), nullptr);
}

// A loaded key may carry the file-key flag without being a file key, or lack it while being one:
// each is still saved under its own kind of chunk, so a save and load keeps every key.
TEST(ControllerStoredForm, KeysWithTheOtherKindsFlagSurviveASave)
{
    struct Case {
        const char* name;
        int type;
        int32_t flags;
    };
    for (const Case c : {Case{"value key flagged as a file key", ControllerC::kFloat, key_flags::kFileKey | kLin},
                         Case{"file key without its flag", ControllerC::kFile, 0}}) {
        ChunkFile file;
        // File settings store 0 channels. A file key chunk 0x3000 holds version 2, time 40, the
        // flags, offset 5, scale 2 and file number -1; a value key holds version 2, the single
        // value 3.5, time 40, the flags and five floats.
        file.write_raw(
            Bytes()
                .chunk(0x1000, 1, Bytes().u8(c.type == ControllerC::kFile ? 0 : 1).u8(uint8_t(c.type)).u8(1).u8(1))
                .chunk(
                    c.type == ControllerC::kFile ? 0x3000 : 0x2000, 1,
                    c.type == ControllerC::kFile
                        ? Bytes().u8(2).i32(40).u8(uint8_t(c.flags)).i32(5).f32(2).i32(-1)
                        : Bytes().u8(2).u8(1).f32(3.5f).i32(40).u8(uint8_t(c.flags)).f32(0).f32(0).f32(0).f32(0).f32(0))
                .get());
        ControllerC loaded(nullptr, c.type);
        ASSERT_EQ(file.read([&](ChunkReaderC& r) { return loaded.load(r); }), kOk) << c.name;
        ASSERT_EQ(loaded.get_key_count(), 1) << c.name;

        ChunkFile saved;
        saved.write([&](ChunkWriterC& writer) { loaded.save(writer); });
        ControllerC reloaded(nullptr, c.type);
        ASSERT_EQ(saved.read([&](ChunkReaderC& r) { return reloaded.load(r); }), kOk) << c.name;
        ASSERT_EQ(reloaded.get_key_count(), 1) << c.name;
        EXPECT_EQ(reloaded.get_key(0)->get_time(), 40) << c.name;
        // The flags come back exactly as written.
        EXPECT_EQ(reloaded.get_key(0)->get_key_flags(), c.flags) << c.name;
        if (c.type == ControllerC::kFloat)
            EXPECT_EQ(value_at(reloaded, 40), 3.5f) << c.name;
        else
            EXPECT_EQ(static_cast<FileKeyC*>(reloaded.get_key(0))->get_time_offset(), 5) << c.name;
    }
}

// Hand-made controller content loaded into a one-channel float controller (or a file one).
struct BadInputCase {
    const char* name;
    Bytes content;
    int controller_type;
    // This is what load returns; expected_keys counts the keys kept, including a key added before
    // a failing read.
    int expected_result;
    int expected_keys;
    bool refused = false;  // refused with a message (a short read adds none)
};

TEST(ControllerStoredForm, BadInputIsRefusedOrCut)
{
    // One-channel float settings shared by the value-key cases.
    const Bytes settings_1ch = Bytes().chunk(0x1000, 1, Bytes().u8(1).u8(2).u8(1).u8(1));
    // The bytes after a key's values: time 7, flags byte 4 and five zero floats; the check at the
    // end shows that flags byte 4 loads as kSmooth.
    const Bytes key_tail = Bytes().i32(7).u8(4).f32(0).f32(0).f32(0).f32(0).f32(0);
    // Builds a version-2 key that claims `count` values and really holds them (1, 2, ...),
    // followed by key_tail.
    auto key_with_count = [&](uint8_t count) {
        Bytes b;
        b.u8(2).u8(count);
        for (int i = 0; i < count; ++i) b.f32(float(i + 1));
        for (uint8_t byte : key_tail.get()) b.u8(byte);
        return b;
    };
    // A version-2 file key at time 5 with file number -1.
    const Bytes file_key = Bytes().u8(2).i32(5).u8(0x10).i32(0).f32(1).i32(-1);

    // Channel counts above 4 are refused with a message. Nine values for one channel keep the
    // first and skip the rest. A count of 200 asks for 800 bytes the chunk lacks, so the read
    // fails with one key already added. Keys of the other kind are skipped. An unknown key version
    // leaves the key's defaults, and an unknown chunk version skips the whole chunk.
    const BadInputCase cases[] = {
        {"five channels", Bytes().chunk(0x1000, 1, Bytes().u8(5).u8(2).u8(1).u8(1)), ControllerC::kFloat, kReadError, 0,
         true},
        {"255 channels", Bytes().chunk(0x1000, 1, Bytes().u8(255).u8(5).u8(1).u8(1)), ControllerC::kFloat, kReadError,
         0, true},
        {"value count above channels is cut", Bytes(settings_1ch).chunk(0x2000, 1, key_with_count(9)),
         ControllerC::kFloat, kOk, 1},
        {"value count beyond the chunk", Bytes(settings_1ch).chunk(0x2000, 1, Bytes().u8(2).u8(200).f32(1)),
         ControllerC::kFloat, kReadError, 1, true},
        {"truncated key", Bytes(settings_1ch).chunk(0x2000, 1, Bytes().u8(2).u8(1).f32(1).i32(7)), ControllerC::kFloat,
         kReadError, 1},
        {"file key in a value controller", Bytes(settings_1ch).chunk(0x3000, 1, file_key), ControllerC::kFloat, kOk, 0},
        {"value key in a file controller", Bytes().chunk(0x2000, 1, key_with_count(0)), ControllerC::kFile, kOk, 0},
        {"unknown key version keeps defaults", Bytes(settings_1ch).chunk(0x2000, 1, Bytes().u8(3).u8(1)),
         ControllerC::kFloat, kOk, 1},
        {"unknown chunk version skipped", Bytes().chunk(0x2000, 2, key_with_count(1)), ControllerC::kFloat, kOk, 0},
    };
    for (const BadInputCase& c : cases) {
        ChunkFile file;
        file.write_raw(c.content.get());
        ControllerC controller(nullptr, c.controller_type);
        ChunkReaderC reader;
        EXPECT_EQ(file.read([&](ChunkReaderC& r) { return controller.load(r); }, &reader), c.expected_result) << c.name;
        EXPECT_EQ(controller.get_key_count(), c.expected_keys) << c.name;
        // Whatever is refused, the channel count stays at 4 or below, which the four-float buffer
        // passed to evaluate depends on.
        EXPECT_LE(controller.get_channel_count(), 4) << c.name;
        if (c.refused) {
            EXPECT_GT(reader.get_error_message_count(), 0) << c.name;
        }
        float out[4];
        // Runs evaluate on each loaded or half-loaded controller; no value is checked, only that
        // the call completes.
        controller.evaluate(out, 7);
    }

    // The cut key keeps its first value and reads the fields after the values correctly.
    ChunkFile file;
    file.write_raw(Bytes(settings_1ch).chunk(0x2000, 1, key_with_count(9)).get());
    ControllerC controller(nullptr, ControllerC::kFloat);
    file.read([&](ChunkReaderC& r) { return controller.load(r); });
    ASSERT_EQ(controller.get_key_count(), 1);
    EXPECT_EQ(controller.get_key(0)->get_time(), 7);
    EXPECT_EQ(controller.get_key(0)->get_key_flags(), kSmooth);
    // The value 1 is the first of the nine stored, and time 7 shows that the eight extra floats
    // were skipped, not read as the time.
    EXPECT_FLOAT_EQ(value_at(controller, 7), 1.0f);
}

}  // namespace
}  // namespace lumivera
