/*
 * Checks the shared behaviour of effects and importables through the test classes: saving and
 * loading an effect's common data, its flag arithmetic and defaults, keeping the demo interface,
 * clones versus restore copies, and change notices to references. Importables are checked for
 * equality and for what their base operations answer. A minimal PictureImportableC subclass then
 * shows which category ids a picture gets when it does not override them.
 */
#include "support/chunk_files.h"
#include "support/temp_files.h"
#include "support/test_classes.h"
#include "timeline/demo_interface.h"
#include "timeline/time_segment_list.h"

#include <gtest/gtest.h>

#include <string>

namespace lumivera {
namespace {

using test::TestEffectC;
using test::TestImportableC;

TEST(Effect, CommonDataRoundTripCutsTheName)
{
    test::ChunkFile file;
    TestEffectC saved;
    // The 300-character name comes back cut to 255 characters, while the flags, both segment keys
    // and the negative offset come back whole.
    saved.set_name(std::string(300, 'e'));
    saved.set_effect_flags(0x81);
    saved.get_time_segments()->add_key(3);
    saved.get_time_segments()->add_key(9);
    saved.get_time_segments()->set_offset(-2);
    file.write(0x2000, 1, [&](ChunkWriterC& writer) { saved.save(writer); });
    ChunkReaderC reader;
    ASSERT_TRUE(file.open(reader));
    TestEffectC loaded;
    ASSERT_EQ(loaded.load(reader), kOk);
    EXPECT_EQ(std::string(loaded.get_name()), std::string(255, 'e'));
    EXPECT_EQ(loaded.get_effect_flags(), 0x81u);
    EXPECT_EQ(loaded.get_time_segments()->get_key_count(), 2);
    EXPECT_EQ(loaded.get_time_segments()->get_offset(), -2);
}

TEST(Effect, FlagsAndDefaults)
{
    TestEffectC effect;
    EXPECT_EQ(effect.get_effect_flags(), 0x24u);
    EXPECT_EQ(effect.get_super_class_id(), (ClassId{0, 0x01000000}));
    EXPECT_EQ(effect.get_base_class_id(), (ClassId{1, 2}));
    // Starting from 0x24, adding 0x01 gives 0x25 and removing 0x04 gives 0x21. Toggling 0x21 then
    // clears both remaining bits, leaving 0x00.
    effect.add_effect_flags(0x01);
    effect.remove_effect_flags(0x04);
    effect.toggle_effect_flags(0x21);
    EXPECT_EQ(effect.get_effect_flags(), 0x00u);
    // An index equal to the count is past the end and gives null.
    EXPECT_EQ(effect.get_parameter_group(effect.get_parameter_group_count()), nullptr);
}

TEST(Effect, InitialiseKeepsTheDemoInterfaceWhenGivenNone)
{
    DemoInterfaceC demo(nullptr, nullptr, nullptr, nullptr);
    TestEffectC effect;
    effect.initialise(1, &demo);
    // A null demo interface leaves the one set earlier in place, for effects and importables
    // alike.
    effect.initialise(2, nullptr);
    EXPECT_EQ(effect.get_demo_interface(), &demo);
    TestImportableC importable;
    importable.initialise(1, &demo);
    importable.initialise(1, nullptr);
    EXPECT_EQ(importable.get_demo_interface(), &demo);
}

TEST(Effect, CloneCopiesSegmentsAndRestoreCopySharesThem)
{
    TestEffectC effect;
    effect.set_name("x");
    effect.get_time_segments()->add_key(1);
    // clone gives the copy its own time-segment list with the keys copied, whereas a restore copy
    // points at the original's list.
    auto* clone = static_cast<TestEffectC*>(effect.clone());
    EXPECT_STREQ(clone->get_name(), "x");
    EXPECT_NE(clone->get_time_segments(), effect.get_time_segments());
    EXPECT_EQ(clone->get_time_segments()->get_key_count(), 1);
    clone->release();
    auto* restore = static_cast<TestEffectC*>(effect.make_restore_copy());
    EXPECT_EQ(restore->get_time_segments(), effect.get_time_segments());
    restore->release();  // must not release the shared list
    EXPECT_EQ(effect.get_time_segments()->get_key_count(), 1);
}

TEST(Effect, ReferencesHearOfChanges)
{
    TestEffectC effect;
    TestImportableC listener;  // any editable object will do
    effect.add_reference(&listener);
    // The null reference is ignored, so only the listener counts, and notify_changed reaches it
    // once.
    effect.add_reference(nullptr);
    EXPECT_EQ(effect.get_reference_count(), 1);
    effect.notify_changed();
    EXPECT_EQ(listener.changed_count, 1);
    effect.clear_references();
    EXPECT_EQ(effect.get_reference_count(), 0);
}

TEST(Importable, EqualsNeedsTheSameClassAndFileName)
{
    TestImportableC a, b;
    a.set_file_name("pic.png");
    b.set_file_name("pic.png");
    // equals needs the same class id and a file name that matches exactly, letter case included;
    // null gives false.
    EXPECT_TRUE(a.equals(&b));
    b.set_file_name("PIC.png");
    EXPECT_FALSE(a.equals(&b));
    EXPECT_FALSE(a.equals(nullptr));

    // Another class with the same file name.
    struct OtherImportableC : TestImportableC {
        ClassId get_class_id() const override { return {0x7e570009, 9}; }
    } other;
    other.set_file_name("pic.png");
    EXPECT_FALSE(a.equals(&other));
    EXPECT_FALSE(other.equals(&a));
}

TEST(Importable, BaseOperations)
{
    TestImportableC importable;
    // The base import and create operations refuse, while configure succeeds.
    EXPECT_FALSE(importable.import_file("x"));
    EXPECT_FALSE(importable.create_new(nullptr));
    EXPECT_TRUE(importable.configure());
    EXPECT_EQ(importable.get_base_class_id(), (ClassId{1, 6}));
    EXPECT_EQ(importable.notify_changed(), 0);  // no handle yet
}

}  // namespace
}  // namespace lumivera

#include "math/bbox2.h"
#include "timeline/picture_importable.h"

namespace lumivera {
namespace {

// The smallest picture: no pixels.
class EmptyPictureC : public PictureImportableC {
public:
    // The overrides answer fixed empty values, so only the inherited ids are under test.
    ObjectC* create() override { return new EmptyPictureC(); }
    int save(ChunkWriterC&) override { return 0; }
    int load(ChunkReaderC&) override { return 0; }
    const char* get_file_name() const override { return ""; }
    void set_file_name(std::string_view) override {}
    ClassId get_class_id() const override { return {0x7e570004, 1}; }
    const char* get_class_name() const override { return "Empty Picture"; }
    const char* get_info_text() const override { return ""; }
    void update(int32_t) override {}
    int32_t get_duration() const override { return -1; }
    float get_start_time() const override { return 0.0f; }
    float get_end_time() const override { return 0.0f; }
    ClassId get_default_effect_class_id() const override { return {0, 0x64}; }
    float get_width() const override { return 0.0f; }
    float get_height() const override { return 0.0f; }
    int get_pixel_width() const override { return 0; }
    int get_pixel_height() const override { return 0; }
    int get_data_width() const override { return 0; }
    // Returns a reference to box_, which lives as long as the picture.
    const BBox2C& get_info() const override { return box_; }
    int get_bits_per_pixel() const override { return 0; }
    const uint8_t* get_pixels() const override { return nullptr; }
    void bind_texture(DeviceDriverC*, int32_t, uint32_t) override {}

private:
    BBox2C box_{};
};

TEST(PictureImportable, AnswersThePictureCategory)
{
    EmptyPictureC picture;
    // EmptyPictureC overrides neither id, so both come from PictureImportableC and its bases. The
    // base class id is the same as TestImportableC's.
    EXPECT_EQ(picture.get_super_class_id(), (ClassId{0, 0x02000001}));
    EXPECT_EQ(picture.get_base_class_id(), (ClassId{1, 6}));
    EXPECT_EQ(picture.get_pixels(), nullptr);
}

}  // namespace
}  // namespace lumivera
