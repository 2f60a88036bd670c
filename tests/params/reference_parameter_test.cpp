/*
 * Tests the parameters that refer to other objects rather than numbers, namely text, file and link
 * parameters, and the notices a parameter change sends to its effect. The Files fixture links two
 * TestImportable objects to file handles with indices 0 and 1 and adds a third handle with no
 * importable. File tests set a file, time offset and time scale at chosen times, then check the
 * local time, duration, filters and saved chunks. Link tests fill and trim the link list, then
 * save and reload it, with effect indices left for the reader's deferred references.
 */
#include "core/class_ids.h"
#include "stand_ins.h"

#include "params/controller.h"
#include "params/file_key.h"
#include "params/file_parameter.h"
#include "params/float_parameter.h"
#include "params/link_parameter.h"
#include "params/parameter_group.h"
#include "params/text_parameter.h"
#include "support/chunk_files.h"
#include "timeline/file_handle.h"
#include "timeline/layer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace lumivera {
namespace {

using test::Bytes;
using test::ChunkFile;
using test::TestEffect;
using test::TestImportable;

// Class ids for the two importables, used as class filters in the file tests.
constexpr ClassId kPictureClass{0, 0x7001};
constexpr ClassId kSceneClass{0, 0x7002};

struct Files {
    // The third argument feeds get_duration, which divides it by the time scale. At scale 0.5, the
    // scene's 1000 becomes 2000 and the picture's -1 becomes -2.
    TestImportable picture{kPictureClass, super_class::kPictureImportable, -1};
    TestImportable scene{kSceneClass, super_class::kGeometryImportable, 1000};
    FileHandleC picture_handle;
    FileHandleC scene_handle;
    FileHandleC folder;

    Files()
    {
        picture_handle.set_importable(&picture);
        picture_handle.set_index(0);
        scene_handle.set_importable(&scene);
        scene_handle.set_index(1);
        // The folder has an index but no importable, and file parameters refuse it.
        folder.set_index(2);
    }
};

TEST(TextParameter, TextCopiesAndStoredForm)
{
    TextParameterC text(nullptr, "Text", "abcdef", 0, 0);
    EXPECT_EQ(text.get_type(), ParameterC::kText);
    // Text parameters have no controller. get_range answers false and leaves its outputs
    // untouched.
    EXPECT_EQ(text.get_controller(), nullptr);
    EXPECT_EQ(text.get_increment(), 1.0f);
    float lo = 5, hi = 5;
    EXPECT_FALSE(text.get_range(lo, hi));
    EXPECT_EQ(lo, 5.0f);

    char buffer[8];
    std::memset(buffer, 'z', sizeof buffer);
    // get_text returns the whole stored text whatever the buffer size. With size 4 it copies
    // "abcd" without a terminator, leaving the fifth byte as 'z'.
    EXPECT_STREQ(text.get_text(0, buffer, 4), "abcdef");
    EXPECT_EQ(std::string(buffer, 5), "abcdz");  // four characters, no terminator
    // When the buffer is larger than the text, the rest is filled with zero bytes.
    text.get_text(0, buffer, 8);
    EXPECT_EQ(std::string(buffer, 8), std::string("abcdef\0\0", 8));

    // Text set longer than 1024 characters comes back from a save and load as 1024 characters.
    text.set_text(0, std::string(2000, 't'));
    ChunkFile file;
    file.write([&](ChunkWriterC& writer) { text.save(writer); });
    TextParameterC loaded(nullptr, "Text", "", 0, 0);
    EXPECT_EQ(file.read([&](ChunkReaderC& reader) { return loaded.load(reader); }), kOk);
    EXPECT_EQ(std::string(loaded.get_text(0)), std::string(1024, 't'));
    EXPECT_EQ(loaded.get_param_flags(), 0x80u);

    // A stored text beyond the 1025-byte buffer is a read error.
    file.write_raw(Bytes().chunk(0x7000, 2, Bytes().text(std::string(1025, 'x'))).get());
    EXPECT_EQ(file.read([&](ChunkReaderC& reader) { return loaded.load(reader); }), kReadError);
}

TEST(FileParameter, UnanimatedTimeMapping)
{
    Files files;
    FileParameterC file(nullptr, "Image", {}, {}, 0, 0, true);
    // File parameters start with flags 0xA80 and a file controller.
    EXPECT_EQ(file.get_param_flags(), 0xA80u);
    EXPECT_EQ(file.get_controller()->get_type(), ControllerC::kFile);
    file.set_file(0, &files.picture_handle);
    file.set_time_offset(0, 10);
    file.set_time_scale(0, 0.5f);

    struct Case {
        float scale;
        int32_t time;
        int32_t local;
    };
    // The local time is (time + offset) * scale, truncated toward zero. (31 + 10) * 0.5 = 20.5
    // gives 20, and (-20 + 10) * 0.3 = -3. INT32_MAX + 10 at scale 1 stays INT32_MAX instead of
    // wrapping.
    for (const Case& c : {Case{0.5f, 31, 20}, Case{0.3f, -20, -3}, Case{1.0f, INT32_MAX, INT32_MAX}}) {
        file.set_time_scale(0, c.scale);
        FileHandleC* found = nullptr;
        int32_t local = 0;
        file.get_file(c.time, found, local);
        EXPECT_EQ(found, &files.picture_handle);
        EXPECT_EQ(local, c.local) << c.time;
    }

    // Animated without keys: the constant file and mapping.
    file.add_param_flags(ParamFlags::kAnimated);
    file.set_time_scale(0, 2.0f);  // writes a key: the parameter is animated now
    // With the only key deleted, the constant is used again. Its scale is still 1.0 from the last
    // case and its offset 10, so 31 maps to 41.
    file.get_controller()->delete_key(0);
    EXPECT_EQ(file.get_file_handle(7), &files.picture_handle);
    FileHandleC* found = nullptr;
    int32_t local = 0;
    file.get_file(31, found, local);
    EXPECT_EQ(local, 41);  // (31 + 10) x 1.0, the constant scale
}

TEST(FileParameter, DurationAndFileTimes)
{
    Files files;
    FileParameterC file(nullptr, "Image", {}, {}, 0, 0, true);
    // With no file, the duration is -1 and the start time 0.
    EXPECT_EQ(file.get_duration(0), -1);
    EXPECT_EQ(file.get_file_start_time(0), 0.0f);
    file.set_file(0, &files.picture_handle);
    EXPECT_EQ(file.get_duration(0), -1);
    file.set_time_scale(0, 0.5f);
    EXPECT_EQ(file.get_duration(0), -2);
    file.set_file(0, &files.scene_handle);
    EXPECT_EQ(file.get_duration(0), 2000);
    EXPECT_EQ(file.get_file_start_time(0), 2.0f);
    EXPECT_EQ(file.get_file_end_time(0), 9.0f);
    file.set_time_scale(0, 0.0f);
    // A time scale of 0 gives INT32_MAX instead of dividing by zero.
    EXPECT_EQ(file.get_duration(0), INT32_MAX);
}

TEST(FileParameter, FiltersRefuseFiles)
{
    Files files;
    struct Case {
        ClassId super_filter;
        ClassId class_filter;
        FileHandleC* offered;
        bool accepted;
    };
    // An empty filter accepts any handle that has an importable. The super class filter must match
    // the importable's super class, and the class filter its class, and both must match when both
    // are set. A refused file clears the constant, even when scene was accepted first.
    const Case cases[] = {
        {{}, {}, &files.picture_handle, true},
        {super_class::kPictureImportable, {}, &files.picture_handle, true},
        {super_class::kPictureImportable, {}, &files.scene_handle, false},
        {{}, kSceneClass, &files.scene_handle, true},
        {{}, kSceneClass, &files.picture_handle, false},
        {super_class::kPictureImportable, kSceneClass, &files.scene_handle, false},
        {{}, {}, &files.folder, false},
        {{}, {}, nullptr, false},
    };
    for (const Case& c : cases) {
        FileParameterC file(nullptr, "Image", c.super_filter, c.class_filter, 0, 0, true);
        file.set_file(0, &files.scene_handle);
        file.set_file(0, c.offered);
        EXPECT_EQ(file.get_constant_file(), c.accepted ? c.offered : nullptr);
    }

    // Keys take the offered file unfiltered.
    FileParameterC file(nullptr, "Image", super_class::kPictureImportable, {}, 0, 0, true);
    file.add_param_flags(ParamFlags::kAnimated);
    // Keys take the file without the filters, and the constant stays null.
    file.set_file(100, &files.scene_handle);
    EXPECT_EQ(file.get_constant_file(), nullptr);
    EXPECT_EQ(file.get_file_handle(100), &files.scene_handle);
}

TEST(FileParameter, FileKeysAndGetters)
{
    Files files;
    FileParameterC file(nullptr, "Model", {}, {}, 0, 0, true);
    file.add_param_flags(ParamFlags::kAnimated);
    // This sets up keys at 100 (scene, offset 20, scale 2) and at 300 (picture, offset 0, scale
    // 0.5). Setting offset and scale at an existing key time rewrites that key, so there are two
    // keys.
    file.set_file(100, &files.scene_handle);
    file.set_time_offset(100, 20);
    file.set_time_scale(100, 2.0f);
    file.set_file(300, &files.picture_handle);
    file.set_time_scale(300, 0.5f);
    ASSERT_EQ(file.get_controller()->get_key_count(), 2);

    FileHandleC* found = nullptr;
    int32_t local = 0;
    // Time is measured from the key in effect. (130 - 100 + 20) * 2 = 100. Time 50 comes before
    // the first key and still uses it: (50 - 100 + 20) * 2 = -60. (310 - 300) * 0.5 = 5.
    file.get_file(130, found, local);
    EXPECT_EQ(found, &files.scene_handle);
    EXPECT_EQ(local, 100);
    file.get_file(50, found, local);
    EXPECT_EQ(local, -60);
    file.get_file(310, found, local);
    EXPECT_EQ(found, &files.picture_handle);
    EXPECT_EQ(local, 5);

    // The getters use the key in effect without the out-of-range modes.
    file.get_controller()->set_end_mode(ControllerC::kRepeat);
    EXPECT_EQ(file.get_time_offset(1000), 0);
    EXPECT_EQ(file.get_time_scale(1000), 0.5f);
    EXPECT_EQ(file.get_time_offset(0), 20);
    EXPECT_EQ(file.get_time_offset(299), 20);
    // At 150 the scene key gives 1000 / 2 = 500. At 400 the picture key gives -1 / 0.5 = -2.
    EXPECT_EQ(file.get_duration(150), 500);
    EXPECT_EQ(file.get_duration(400), -2);
    file.get_file(400, found, local);  // repeats: 400 wraps to 200
    EXPECT_EQ(found, &files.scene_handle);

    // Each handle used by a key gets one reference.
    file.update_references();
    EXPECT_EQ(files.scene_handle.get_reference_count(), 1);
    EXPECT_EQ(files.picture_handle.get_reference_count(), 1);
}

TEST(FileParameter, StoredForm)
{
    Files files;
    FileParameterC saved(nullptr, "Image", super_class::kPictureImportable, kPictureClass, 0, 0, true);
    saved.set_file(0, &files.picture_handle);
    saved.set_time_offset(0, -5);
    saved.set_time_scale(0, 0.25f);
    ChunkFile file;
    file.write([&](ChunkWriterC& writer) { saved.save(writer); });
    // Chunk 0x8000 holds the handle index 0, then the super class filter and kPictureClass as two
    // words each. Chunk 0x8001 holds the offset and scale.
    const Bytes expected = Bytes()
                               .chunk(0x1000, 2, Bytes().u32(0xA80).i32(60))
                               .chunk(0x8000, 2, Bytes().i32(0).u32(0).u32(0x02000001).u32(0).u32(0x7001))
                               .chunk(0x8001, 2, Bytes().i32(-5).f32(0.25f));
    EXPECT_EQ(file.data(), expected.get());

    FileParameterC loaded(nullptr, "Image", {}, {}, 0, 0, true);
    ChunkReaderC reader;
    EXPECT_EQ(file.read([&](ChunkReaderC& r) { return loaded.load(r); }, &reader), kOk);
    EXPECT_EQ(loaded.get_super_class_filter(), super_class::kPictureImportable);
    EXPECT_EQ(loaded.get_class_filter(), kPictureClass);
    EXPECT_EQ(loaded.get_time_offset(0), -5);
    // Loading leaves the handle unresolved. The reader records a patch with the stored index and a
    // slot that the caller fills later.
    ASSERT_EQ(reader.get_file_handle_patch_count(), 1);
    EXPECT_EQ(reader.get_file_handle_patch_index(0), 0);
    *reader.get_file_handle_patch_target(0) = &files.picture_handle;
    EXPECT_EQ(loaded.get_constant_file(), &files.picture_handle);

    // Version 1 stores only the second word of the super class filter.
    file.write_raw(Bytes().chunk(0x8000, 1, Bytes().i32(4).u32(0x02000000).u32(1).u32(2)).get());
    FileParameterC old(nullptr, "Model", {}, {}, 0, 0, true);
    ChunkReaderC old_reader;
    EXPECT_EQ(file.read([&](ChunkReaderC& r) { return old.load(r); }, &old_reader), kOk);
    EXPECT_EQ(old.get_super_class_filter(), super_class::kGeometryImportable);
    EXPECT_EQ(old.get_class_filter(), ClassId(1, 2));
    // The stored handle index 4 is passed on as recorded.
    EXPECT_EQ(old_reader.get_file_handle_patch_index(0), 4);

    // Animated: the keys go into 0x8002 and come back.
    FileParameterC animated(nullptr, "Model", {}, {}, 0, 0, true);
    animated.add_param_flags(ParamFlags::kAnimated);
    animated.set_file(10, &files.scene_handle);
    // The key with a null file registers no patch. Only the scene key does, with the scene
    // handle's index 1.
    animated.set_file(90, nullptr);
    file.write([&](ChunkWriterC& writer) { animated.save(writer); });
    FileParameterC back(nullptr, "Model", {}, {}, 0, 0, true);
    ChunkReaderC back_reader;
    EXPECT_EQ(file.read([&](ChunkReaderC& r) { return back.load(r); }, &back_reader), kOk);
    ASSERT_EQ(back.get_controller()->get_key_count(), 2);
    EXPECT_EQ(back_reader.get_file_handle_patch_count(), 1);
    EXPECT_EQ(back_reader.get_file_handle_patch_index(0), 1);
}

TEST(LinkParameter, ListOperationsAndFilters)
{
    TestEffect image({0, 0x64});
    TestEffect spline({0, 0x65});
    // The class filter is {0, 0x64}. A link parameter starts with flags 0x80 and no controller,
    // and set_controller(nullptr) leaves it that way.
    LinkParameterC link(nullptr, "Mask", super_class::kEffect, {0, 0x64}, 3, 0);
    EXPECT_EQ(link.get_param_flags(), 0x80u);
    EXPECT_EQ(link.get_controller(), nullptr);
    link.set_controller(nullptr);

    link.add_link(&image);
    link.add_link(&spline);  // refused by the class filter: a null entry
    EXPECT_EQ(link.get_link_count(), 2);
    EXPECT_EQ(link.get_link(0), &image);
    EXPECT_EQ(link.get_link(1), nullptr);
    EXPECT_EQ(link.get_link(2), nullptr);
    // An insert index past the end appends.
    link.insert_link(5, &image);
    EXPECT_EQ(link.get_link_count(), 3);
    link.insert_link(0, nullptr);
    EXPECT_EQ(link.get_link(0), nullptr);
    link.set_link(0, &image);
    EXPECT_EQ(link.get_link(0), &image);
    // Before this the list is [image, image, null, image]. Removing every entry equal to image
    // leaves [null].
    link.remove_links_to(&image);
    EXPECT_EQ(link.get_link_count(), 1);
    // Index 4 matches nothing and is ignored.
    link.remove_link(4);
    link.remove_link(0);
    EXPECT_EQ(link.get_link_count(), 0);

    // Style 0x1000 sets flag 0x800, and style 0x800 clears it.
    link.set_style(0x1000);
    EXPECT_EQ(link.get_param_flags() & 0x800u, 0x800u);
    link.set_style(0x800);
    EXPECT_EQ(link.get_param_flags() & 0x800u, 0u);
}

TEST(LinkParameter, StoredFormAndDeferredReferences)
{
    LayerC layer(nullptr);
    auto* a = new TestEffect();
    auto* b = new TestEffect();
    auto* owner = new TestEffect();
    layer.add_effect(b);
    layer.add_effect(a);
    layer.add_effect(owner);  // effects: owner, a, b
    ParameterGroupC group(owner, "Attributes", 1);
    auto* link = new LinkParameterC(&group, "Mask", {}, {}, 0, 0);
    group.add_parameter(link);
    link->add_link(a);
    link->add_link(nullptr);
    link->add_link(b);

    ChunkFile file;
    file.write([&](ChunkWriterC& writer) { link->save(writer); });
    // Each non-null link is saved as its own 0x9000 chunk holding the effect's index in the layer:
    // 1 for a and 2 for b. The null entry writes nothing.
    const Bytes expected = Bytes()
                               .chunk(0x1000, 2, Bytes().u32(0x80).i32(60))
                               .chunk(0x9000, 2, Bytes().i32(1))
                               .chunk(0x9000, 2, Bytes().i32(2));
    EXPECT_EQ(file.data(), expected.get());

    // The null entry is skipped, and each linked effect gets one reference.
    link->update_references();
    EXPECT_EQ(a->get_reference_count(), 1);
    EXPECT_EQ(b->get_reference_count(), 1);

    ParameterGroupC loaded_group(owner, "Attributes", 1);
    auto* loaded = new LinkParameterC(&loaded_group, "Mask", {}, {}, 0, 0);
    loaded_group.add_parameter(loaded);
    ChunkReaderC reader;
    // Loading records each index in the entry and registers a deferred reference with the reader,
    // leaving the pointer null.
    EXPECT_EQ(file.read([&](ChunkReaderC& r) { return loaded->load(r); }, &reader), kOk);
    ASSERT_EQ(loaded->get_link_count(), 2);
    EXPECT_EQ(loaded->get_link(0), nullptr);  // deferred references stay unresolved
    EXPECT_EQ(loaded->get_link_index(1), 2);
    EXPECT_EQ(reader.get_deferred_reference_count(), 2);
    EXPECT_EQ(reader.get_deferred_reference_index(1), 2);

    // Without a layer nothing is registered.
    LinkParameterC orphan(nullptr, "Mask", {}, {}, 0, 0);
    ChunkReaderC orphan_reader;
    file.read([&](ChunkReaderC& r) { return orphan.load(r); }, &orphan_reader);
    // Without a layer the entries are still created from the two chunks.
    EXPECT_EQ(orphan.get_link_count(), 2);
    EXPECT_EQ(orphan_reader.get_deferred_reference_count(), 0);

    // Copies own fresh entries; restore copies share them.
    LinkParameterC* copy = static_cast<LinkParameterC*>(link->clone());
    // A clone has its own list, so removing entry 0 from link leaves the copy's entry 0 as a.
    EXPECT_EQ(copy->get_link(2), b);
    link->remove_link(0);
    EXPECT_EQ(copy->get_link(0), a);
    copy->release();
    LinkParameterC* keep = static_cast<LinkParameterC*>(link->make_restore_copy());
    EXPECT_EQ(keep->get_link(1), b);
    keep->release();
}

TEST(ParameterNotices, ReachTheEffect)
{
    TestEffect effect;
    ParameterGroupC group(&effect, "Attributes", 1);
    auto* opacity = new FloatParameterC(&group, "Opacity", 1.0f, 0, 0, true, 0, 1, 0.01f);
    group.add_parameter(opacity);
    // With an effect above the group, set_value answers 7 and the effect gets one notice naming
    // the parameter. A parameter with no parent answers 0.
    EXPECT_EQ(opacity->set_value(0, 0.5f), 7);
    EXPECT_EQ(effect.notices, 1);
    EXPECT_EQ(effect.last_changed, opacity);

    FloatParameterC lonely(nullptr, "Opacity", 1.0f, 0, 0, true, 0, 1, 0.01f);
    EXPECT_EQ(lonely.set_value(0, 0.5f), 0);

    Files files;
    auto* file = new FileParameterC(&group, "Image", {}, {}, 1, 0, true);
    group.add_parameter(file);
    file->set_file(0, &files.picture_handle);
    const int before = effect.notices;
    // A notice is sent only when the changed handle is the one this parameter uses.
    file->notify_file_changed(&files.scene_handle);
    EXPECT_EQ(effect.notices, before);
    file->notify_file_changed(&files.picture_handle);
    EXPECT_EQ(effect.notices, before + 1);
}

}  // namespace
}  // namespace lumivera
