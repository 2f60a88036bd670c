/*
 * Tests of TimeSegmentListC and TimeKeyC. A list keeps its keys sorted, storing each time relative
 * to the list's offset. Consecutive key pairs (first and second, third and fourth) mark half-open
 * active spans, so is_active subtracts the offset and checks which span the time falls in, and an
 * unpaired last key opens nothing. Loading accepts two forms of the offset chunk and key chunks in
 * any order, sorting the keys, and saving drops a transient flag bit. A TimeKeyC loads several
 * stored versions: it ignores an unknown version and fails on data that runs short.
 */
#include "support/chunk_files.h"
#include "support/temp_files.h"
#include "timeline/time_key.h"
#include "timeline/time_segment_list.h"

#include <gtest/gtest.h>

#include <vector>

namespace lumivera {
namespace {

// Keys are added before the offset is set, so they are stored exactly as given and the offset then
// shifts their absolute times.
void fill(TimeSegmentListC& list, std::vector<int32_t> times, int32_t offset)
{
    for (int32_t time : times) list.add_key(time);
    list.set_offset(offset);
}

TEST(TimeSegmentList, IsActiveHonoursSegmentsAndOffset)
{
    struct Case {
        std::vector<int32_t> keys;
        int32_t offset;
        int32_t time;
        bool active;
    };
    // Spans are half-open, so for [100, 200) time 199 is active and 200 is not; with offset 50 the
    // span moves to [150, 250). In the last case INT32_MAX minus INT32_MIN wraps to -1, which lies
    // outside [0, 10).
    const Case cases[] = {
        {{100, 200}, 0, 100, true},
        {{100, 200}, 0, 199, true},
        {{100, 200}, 0, 99, false},
        {{100, 200}, 0, 200, false},
        {{100, 200}, 50, 150, true},
        {{100, 200}, 50, 249, true},
        {{100, 200}, 50, 149, false},
        {{100, 200}, 50, 250, false},
        {{0, 10, 20}, 0, 5, true},
        {{0, 10, 20}, 0, 15, false},
        {{0, 10, 20}, 0, 25, false},
        {{}, 0, 0, false},
        {{7}, 0, 7, false},
        // Offsets and times from a document may be anything; the arithmetic wraps.
        {{0, 10}, INT32_MIN, INT32_MAX, false},
    };
    for (const Case& c : cases) {
        TimeSegmentListC list;
        for (int32_t time : c.keys) list.add_key(time);
        list.set_offset(c.offset);
        EXPECT_EQ(list.is_active(c.time), c.active) << "time " << c.time << " offset " << c.offset;
    }
}

TEST(TimeSegmentList, KeyTimesIncludeTheOffset)
{
    TimeSegmentListC list;
    list.set_offset(50);
    TimeKeyC* key = list.add_key(150);
    // Stored 150 - 50 = 100; get_key_time and find_key work in absolute time and add the offset
    // back.
    EXPECT_EQ(key->get_time(), 100);
    EXPECT_EQ(list.get_key_time(0), 150);
    EXPECT_EQ(list.find_key(150), key);
    EXPECT_EQ(list.find_key(100), nullptr);
    // The list re-sorts, so 60 goes before 150.
    list.add_key(60);
    EXPECT_EQ(list.get_key_time(0), 60);
    // Moving key 0 to 500 puts it after 150, so it reads back at index 1.
    list.set_key_time(0, 500);
    EXPECT_EQ(list.get_key_time(1), 500);
    EXPECT_EQ(list.get_key(2), nullptr);
    list.delete_key(0);
    // Deleting an out-of-range index is ignored, which leaves 1 key.
    list.delete_key(5);
    EXPECT_EQ(list.get_key_count(), 1);
}

TEST(TimeSegmentList, LoadSortsKeysAndReadsBothOffsetForms)
{
    test::ChunkFile file;
    file.write(0x1000, 1, [](ChunkWriterC& writer) {
        writer.begin_chunk(0x1000, 1);  // the first form has one more word after the offset
        writer.write_value(int32_t(10));
        // Only the first word becomes the offset; this extra word is read past.
        writer.write_value(int32_t(12345));
        writer.end_chunk();
        // Keys are written out of order to show that load sorts them.
        for (int32_t time : {300, 100, 400, 200}) {
            writer.begin_chunk(0x2000, 2);
            TimeKeyC(time).save(writer);
            writer.end_chunk();
        }
        writer.begin_chunk(0x7777, 1);  // unknown: skipped
        writer.write_value(int32_t(1));
        writer.end_chunk();
    });
    ChunkReaderC reader;
    ASSERT_TRUE(file.open(reader));
    TimeSegmentListC list;
    ASSERT_EQ(list.load(reader), kOk);
    EXPECT_EQ(list.get_offset(), 10);
    ASSERT_EQ(list.get_key_count(), 4);
    // The keys come back as 100, 200, 300, 400 with offset 10. Checked against absolute times: 110
    // falls in [100, 200), 210 in the gap [200, 300), and 310 in [300, 400).
    for (int i = 0; i < 4; ++i) EXPECT_EQ(list.get_key(i)->get_time(), 100 * (i + 1));
    EXPECT_TRUE(list.is_active(110));
    EXPECT_FALSE(list.is_active(210));
    EXPECT_TRUE(list.is_active(310));
}

TEST(TimeSegmentList, SaveAndLoadRoundTrip)
{
    test::ChunkFile file;
    TimeSegmentListC saved;
    fill(saved, {5, 25, 70, 90}, -40);
    // Sets flags 0x05; only 0x04 comes back after the round trip.
    saved.get_key(1)->set_key_flags(0x05);
    file.write(0x1000, 1, [&](ChunkWriterC& writer) { saved.save(writer); });
    ChunkReaderC reader;
    ASSERT_TRUE(file.open(reader));
    TimeSegmentListC loaded;
    ASSERT_EQ(loaded.load(reader), kOk);
    EXPECT_EQ(loaded.get_offset(), -40);
    ASSERT_EQ(loaded.get_key_count(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(loaded.get_key(i)->get_time(), saved.get_key(i)->get_time());
    EXPECT_EQ(loaded.get_key(1)->get_key_flags(), 0x04);  // the transient mark is never stored
}

TEST(TimeSegmentList, CopyIsDeepAndRestoreCopySharesKeys)
{
    TimeSegmentListC list;
    fill(list, {1, 2}, 3);
    // The copy owns new key objects with the same times and offset.
    auto* copy = static_cast<TimeSegmentListC*>(list.clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->get_key(0), list.get_key(0));
    EXPECT_EQ(copy->get_key(1)->get_time(), 2);
    EXPECT_EQ(copy->get_offset(), 3);
    copy->release();
    auto* restore = static_cast<TimeSegmentListC*>(list.make_restore_copy());
    EXPECT_EQ(restore->get_key(0), list.get_key(0));
    restore->release();  // releases no key: the sanitizer run checks there is no double release
}

// Key forms as stored: the bytes after the chunk header.
struct KeyFormCase {
    const char* what;
    std::vector<uint8_t> bytes;
    int result;
    int32_t time;
    int32_t flags;
};

TEST(TimeKey, LoadsEveryStoredForm)
{
    // Each byte list is a version byte followed by that version's fields; version 2 holds a
    // four-byte little-endian time (0x64 is 100) and a flag byte. Version 1 has a count, that many
    // skipped values (eight bytes for a count of 2), then the time and flags. An unknown version
    // reads nothing, and a count or time running past the chunk gives kReadError.
    const KeyFormCase cases[] = {
        {"version 2", {2, 0x64, 0, 0, 0, 0x0c}, kOk, 100, 0x0c},
        {"version 1 skips its values", {1, 2, 9, 9, 9, 9, 9, 9, 9, 9, 0x10, 0, 0, 0, 0x04}, kOk, 16, 0x04},
        {"unknown version reads nothing", {3, 0x64, 0, 0, 0, 0x0c}, kOk, 0, 0},
        {"version 1 value count beyond the chunk", {1, 200, 0, 0, 0, 0, 0}, kReadError, 0, 0},
        {"short time", {2, 0x64, 0}, kReadError, 0, 0},
    };
    test::ChunkFile file;
    for (const KeyFormCase& c : cases) {
        // Every case overwrites the same file with a single key chunk.
        file.write(0x2000, 2, [&](ChunkWriterC& writer) { writer.write(c.bytes.data(), c.bytes.size()); });
        ChunkReaderC reader;
        ASSERT_TRUE(file.open(reader));
        TimeKeyC key;
        EXPECT_EQ(key.load(reader), c.result) << c.what;
        EXPECT_EQ(key.get_time(), c.time) << c.what;
        EXPECT_EQ(key.get_key_flags(), c.flags) << c.what;
    }
}

TEST(TimeKey, UnknownVersionKeyIsStillListed)
{
    test::ChunkFile file;
    file.write(0x1000, 1, [](ChunkWriterC& writer) {
        writer.begin_chunk(0x2000, 1);
        // An unknown version byte with no further data still yields a key, at time 0.
        writer.write_value(uint8_t(9));
        writer.end_chunk();
    });
    ChunkReaderC reader;
    ASSERT_TRUE(file.open(reader));
    TimeSegmentListC list;
    ASSERT_EQ(list.load(reader), kOk);
    ASSERT_EQ(list.get_key_count(), 1);
    EXPECT_EQ(list.get_key(0)->get_time(), 0);
}

TEST(TimeKey, FlagOperations)
{
    // Trace: 0x06 with 0x08 added gives 0x0E, clearing 0x02 gives 0x0C, toggling 0x05 gives 0x09.
    TimeKeyC key(0, 0x06);
    key.add_key_flags(0x08);
    key.clear_key_flags(0x02);
    key.toggle_key_flags(0x05);
    EXPECT_EQ(key.get_key_flags(), 0x09);
    EXPECT_EQ(key.get_base_class_id(), (ClassId{1, 7}));
}

}  // namespace
}  // namespace lumivera
