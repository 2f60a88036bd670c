/*
 * Tests how a parameter group keeps its list of parameters and how it writes and reads itself
 * through chunk files. The Attributes fixture builds a group holding three parameters. Each test
 * saves through a ChunkFile writer and then either compares the output with bytes built by Bytes
 * or reads it back into a second fixture and compares values. Loading matches each parameter chunk
 * to a parameter by the id inside the chunk type and by the stored parameter type. Some tests
 * therefore write the stream by hand to cover missing, mismatched and unknown entries.
 */
#include "params/float_parameter.h"
#include "params/int_parameter.h"
#include "params/parameter_group.h"
#include "params/vector_parameter.h"
#include "support/chunk_files.h"

#include <gtest/gtest.h>

#include <string>

namespace lumivera {
namespace {

using test::Bytes;
using test::ChunkFile;

// An "Attributes" group of three parameters, ids 0 to 2, as an effect's constructor makes it.
struct Attributes {
    // No parent, name "Attributes", id 1. Each parameter below is built with this group's address.
    ParameterGroupC group{nullptr, "Attributes", 1};
    // The fourth constructor argument is the id: 0, 1 and 2 here. find_parameter and the loader
    // look parameters up by these ids, not by list position.
    IntParameterC* mode = new IntParameterC(&group, "Mode", 1, 0, 0, true, 0, 3);
    FloatParameterC* opacity = new FloatParameterC(&group, "Opacity", 1.0f, 1, 0, true, 0.0f, 1.0f, 0.01f);
    Vector2ParameterC* size = new Vector2ParameterC(&group, "Size", {2, 2}, 2, 0, true, {}, {}, 0.1f);

    Attributes()
    {
        // add_parameter returns the group, so the calls chain. The order of the calls sets the
        // indices that get_parameter uses.
        group.add_parameter(mode)->add_parameter(opacity)->add_parameter(size);
        // ListOperations still counts three parameters after this call, so a null pointer does not
        // add an entry.
        group.add_parameter(nullptr);
    }
};

TEST(ParameterGroup, StoredFormOfTheExample)
{
    ParameterGroupC group(nullptr, "Attributes", 1);
    group.add_parameter(new FloatParameterC(&group, "Opacity", 1.0f, 6, 0, true, 0.0f, 1.0f, 0.01f));
    ChunkFile file;
    // save writes the group chunk and then one chunk per parameter.
    file.write([&](ChunkWriterC& writer) { EXPECT_EQ(group.save(writer), kOk); });
    // A parameter's body is its type as an int32 (2 for this float) followed by the parameter's
    // own save output. That output is the same layout ValueChunkLayouts checks for a lone
    // parameter.
    const Bytes parameter =
        Bytes()
            .i32(2)
            .chunk(0x1000, 2, Bytes().u32(0x680).i32(60).chunk(0x1000, 1, Bytes().u8(1).u8(2).u8(1).u8(1)))
            .chunk(0x3000, 2, Bytes().f32(1.0f).f32(0.01f).f32(0.0f).f32(1.0f));
    // The group chunk holds the name and a word of group flags. The parameter's chunk type is
    // 0x2000 plus its id, so 0x2006 for id 6.
    const Bytes expected = Bytes().chunk(0x1000, 1, Bytes().text("Attributes").u32(0x40)).chunk(0x2006, 1, parameter);
    EXPECT_EQ(file.data(), expected.get());
}

TEST(ParameterGroup, LoadMatchesChunksByIdAndType)
{
    Attributes saved;
    saved.group.set_name("Renamed");
    saved.group.set_group_flags(0x41);
    saved.mode->set_value(0, 3);
    saved.opacity->set_value(0, 0.5f);
    saved.size->set_value(0, {7, 8});

    ChunkFile file;
    file.write([&](ChunkWriterC& writer) {
        writer.begin_chunk(0x1000, 1);
        // The base class save writes only the name and flags into the chunk opened above. The test
        // then writes the parameter chunks itself.
        saved.group.ParameterGroupBaseC::save(writer);
        writer.end_chunk();
        for (int index : {0, 2}) {  // parameter 1 is missing from the document
            ParameterC* p = saved.group.get_parameter(index);
            // The chunk type is 0x2000 plus the id, which is how load finds the matching parameter
            // again.
            writer.begin_chunk(0x2000 + uint32_t(p->get_id()), 1);
            writer.write_value(int32_t(p->get_type()));
            p->save(writer);
            writer.end_chunk();
        }
        // A chunk for id 1 holding an integer (parameter 1 is a float), and one for an id nobody has.
        writer.begin_chunk(0x2001, 7);
        writer.write_value(int32_t(ParameterC::kInt));
        saved.mode->save(writer);
        writer.end_chunk();
        // Id 9 matches no parameter. Load skips the chunk and still finishes with kEnd.
        writer.begin_chunk(0x2009, 1);
        writer.write_value(int32_t(ParameterC::kFloat));
        writer.end_chunk();
    });

    Attributes loaded;
    // A whole group load answers kEnd after its last chunk, where a single parameter's load
    // answers kOk.
    EXPECT_EQ(file.read([&](ChunkReaderC& reader) { return loaded.group.load(reader); }), kEnd);
    EXPECT_EQ(loaded.group.get_name(), "Renamed");
    EXPECT_EQ(loaded.group.get_group_flags(), 0x41u);
    EXPECT_EQ(loaded.group.get_id(), 1);
    EXPECT_EQ(loaded.mode->get_constant(), 3);
    EXPECT_EQ(loaded.opacity->get_constant(), 1.0f);  // its chunk held another type
    EXPECT_EQ(loaded.size->get_constant(), Vector2C(7, 8));
}

TEST(ParameterGroup, ListOperations)
{
    Attributes attributes;
    ParameterGroupC& group = attributes.group;
    EXPECT_EQ(group.get_parameter_count(), 3);
    // Indices outside 0 to count - 1 give null instead of failing.
    EXPECT_EQ(group.get_parameter(-1), nullptr);
    EXPECT_EQ(group.get_parameter(3), nullptr);
    EXPECT_EQ(group.get_parameter(1), attributes.opacity);
    EXPECT_EQ(group.find_parameter(2), attributes.size);
    EXPECT_EQ(group.find_parameter(5), nullptr);

    // Twin reuses id 2. find_parameter still answers size, so lookup by id returns the first match
    // in list order.
    auto* twin = new FloatParameterC(&group, "Twin", 0.0f, 2, 0, true, 0, 0, 0.01f);
    group.add_parameter(twin);
    EXPECT_EQ(group.find_parameter(2), attributes.size);
    // The argument is an index: 3 removes twin, and 7 matches nothing and is ignored. The test
    // then releases twin itself.
    group.remove_parameter(3);
    group.remove_parameter(7);
    EXPECT_EQ(group.get_parameter_count(), 3);
    twin->release();

    // clone builds new parameter objects whose parent is the copy, not the original group.
    ParameterGroupC* copy = static_cast<ParameterGroupC*>(group.clone());
    ASSERT_EQ(copy->get_parameter_count(), 3);
    EXPECT_EQ(copy->get_name(), "Attributes");
    EXPECT_EQ(copy->get_id(), 1);
    EXPECT_NE(copy->get_parameter(0), attributes.mode);
    EXPECT_EQ(copy->get_parameter(0)->get_parent(), copy);
    copy->release();

    // A restore copy holds the same parameter objects. Releasing it leaves mode usable, as the
    // last check shows.
    ParameterGroupC* keep = static_cast<ParameterGroupC*>(group.make_restore_copy());
    EXPECT_EQ(keep->get_parameter(0), attributes.mode);
    keep->release();
    EXPECT_EQ(attributes.mode->get_constant(), 1);  // still alive
}

TEST(ParameterGroup, NamesAndEmptyLevels)
{
    // The 300-character name comes back cut to 255 characters, which fits a 256-byte buffer
    // together with its terminator.
    ParameterGroupC group(nullptr, std::string(300, 'n'), 0);
    ChunkFile file;
    file.write([&](ChunkWriterC& writer) { group.save(writer); });
    ParameterGroupC loaded;
    EXPECT_TRUE(is_success(file.read([&](ChunkReaderC& reader) { return loaded.load(reader); })));
    EXPECT_EQ(loaded.get_name(), std::string(255, 'n'));

    // A group chunk without inner chunks answers 1.
    file.write([](ChunkWriterC&) {});
    EXPECT_EQ(file.read([&](ChunkReaderC& reader) { return loaded.load(reader); }), kEnd);

    // A stored name longer than the 256-byte buffer is a read error.
    file.write_raw(Bytes().chunk(0x1000, 1, Bytes().text(std::string(256, 'n')).u32(0x40)).get());
    EXPECT_EQ(file.read([&](ChunkReaderC& reader) { return loaded.load(reader); }), kReadError);
}

}  // namespace
}  // namespace lumivera
