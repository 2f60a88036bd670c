/*
 * Tests of FileListC and its FileHandleC entries. The list keeps folders and files in one flat,
 * indexed list; a file handle wraps an importable, may point at a parent folder, and records the
 * objects that refer to it so that an importable's change reaches each of them. Reload, replace
 * and import only work once an undo collector is set with set_undo. Removing an entry must clear
 * every pointer to its handle, from file parameters' constants and keys to children's parent
 * links, unless the undo keeps the handle alive. The last test covers the entry-flag bit
 * operations and what copy carries over.
 */
#include "core/undo.h"
#include "params/controller.h"
#include "params/file_key.h"
#include "params/file_parameter.h"
#include "support/test_classes.h"
#include "timeline/file_handle.h"
#include "timeline/file_list.h"

#include <gtest/gtest.h>

namespace lumivera {
namespace {

using test::TestImportableC;

// Returns a heap importable that the caller passes to add_file; the tests never delete it
// themselves.
TestImportableC* new_importable(const char* name)
{
    auto* importable = new TestImportableC();
    importable->set_file_name(name);
    return importable;
}

TEST(FileList, FoldersAndFiles)
{
    FileListC list;
    // The folder is added first, so it sits at index 0 with entry flag 1 and no importable.
    FileHandleC* folder = list.add_folder("pictures", nullptr);
    TestImportableC* first = new_importable("a.png");
    FileHandleC* handle = list.add_file(first, folder);
    list.add_file(new_importable("b.png"), nullptr);
    // The count is 3 (folder, a.png, b.png): a file inside a folder is still its own entry in the
    // flat list.
    EXPECT_EQ(list.get_file_count(), 3);
    EXPECT_EQ(list.get_file(0)->get_entry_flags(), 1u);
    EXPECT_EQ(list.get_file(0)->get_importable(), nullptr);
    EXPECT_STREQ(list.get_file(0)->get_name(), "pictures");
    // Both an index past the end and a negative index give null rather than failing.
    EXPECT_EQ(list.get_file(3), nullptr);
    EXPECT_EQ(list.get_file(-1), nullptr);
    EXPECT_EQ(handle->get_parent(), folder);
    // add_file also gives the importable a back pointer to its handle.
    EXPECT_EQ(first->get_file_handle(), handle);
}

TEST(FileList, FindFileMatchesClassAndName)
{
    FileListC list;
    list.add_folder("folder", nullptr);
    FileHandleC* first = list.add_file(new_importable("same.png"), nullptr);
    FileHandleC* second = list.add_file(new_importable("same.png"), nullptr);
    EXPECT_EQ(list.find_file(first->get_importable()), first);
    // A second entry with the same name is never found, because find_file returns the first entry
    // whose class and name match. The folder entry is passed over.
    EXPECT_EQ(list.find_file(second->get_importable()), first);
    TestImportableC other;
    other.set_file_name("Same.png");
    // The name comparison is case-sensitive, so "Same.png" matches nothing.
    EXPECT_EQ(list.find_file(&other), nullptr);
    EXPECT_EQ(list.find_file(nullptr), nullptr);
}

TEST(FileList, ReferencesReachEveryReferringObject)
{
    FileListC list;
    FileHandleC* handle = list.add_file(new_importable("a.png"), nullptr);
    TestImportableC user_one, user_two;
    handle->add_reference(&user_one);
    handle->add_reference(&user_two);
    // The same object added twice counts twice: the count is 3, and one change notification
    // reaches user_one twice.
    handle->add_reference(&user_one);
    EXPECT_EQ(handle->get_reference_count(), 3);
    // The importable's change goes through its handle to every referring object.
    handle->get_importable()->notify_changed();
    EXPECT_EQ(user_one.changed_count, 2);
    EXPECT_EQ(user_two.changed_count, 1);
    handle->clear_references();
    EXPECT_EQ(handle->get_reference_count(), 0);
}

TEST(FileList, EditorOperationsNeedAnUndoCollector)
{
    FileListC list;
    FileHandleC* handle = list.add_file(new_importable("a.png"), nullptr);
    ImportableC* original = handle->get_importable();
    // Without an undo collector, reload and replace return false and leave the importable in
    // place. configure_file still returns 1, and import_file returns null.
    EXPECT_FALSE(list.reload_file(0, nullptr));
    EXPECT_FALSE(list.replace_file(0, "b.png", nullptr));
    EXPECT_EQ(handle->get_importable(), original);
    EXPECT_EQ(list.configure_file(0), 1);
    EXPECT_EQ(list.import_file("a.png", 0, 0), nullptr);

    UndoC undo;
    list.set_undo(&undo);
    EXPECT_EQ(list.configure_file(0), 1);
    // configure_file returns 1 even for index 7, which is past the end of the list.
    EXPECT_EQ(list.configure_file(7), 1);
    ASSERT_TRUE(list.replace_file(0, "b.png", nullptr));
    EXPECT_NE(handle->get_importable(), original);
    // replace_file puts in a fresh importable even though nothing can be loaded into it.
    EXPECT_STREQ(handle->get_importable()->get_file_name(), "");  // the base cannot import
    EXPECT_EQ(original->get_flags(), 0u);                         // held as deleted by the undo
    // undo is declared after list, so it is destroyed first at scope end; the list must stop
    // pointing at it before then.
    list.set_undo(nullptr);
}

TEST(FileList, RemoveFile)
{
    FileListC list;
    list.add_file(new_importable("a.png"), nullptr);
    FileHandleC* second = list.add_file(new_importable("b.png"), nullptr);
    // Removing at an out-of-range index does nothing.
    list.remove_file(5);
    EXPECT_EQ(list.get_file_count(), 2);
    list.remove_file(0);  // released: nothing else owns it
    // Removing index 0 shifts the remaining entry down to index 0.
    EXPECT_EQ(list.get_file(0), second);
    list.remove_file_pointer(second);
    EXPECT_EQ(list.get_file_count(), 0);
}

// Removing an entry for good leaves nothing pointing at its handle: file parameters forget it as
// a constant and in their keys, files in a removed folder move to the top level. Files still in
// the list keep their users; with an undo collector the handle lives on, and so do the references.
TEST(FileList, RemovedFileIsForgottenByItsUsers)
{
    // Both runs use the same setup, so the only difference in the results comes from the undo
    // collector.
    for (const bool with_undo : {false, true}) {
        SCOPED_TRACE(with_undo ? "with undo" : "without undo");
        // Here undo is declared before the list, so it outlives it.
        UndoC undo;
        FileListC list;
        FileHandleC* folder = list.add_folder("pictures", nullptr);
        FileHandleC* gone = list.add_file(new_importable("gone.png"), folder);
        FileHandleC* kept = list.add_file(new_importable("kept.png"), folder);

        FileParameterC constant(nullptr, "Image", {}, {}, 0, 0, true);
        constant.set_file(0, gone);
        FileParameterC keyed(nullptr, "Images", {}, {}, 1, 0, true);
        // Marking the parameter animated makes each set_file at a time create a key rather than
        // change a constant.
        keyed.add_param_flags(ParamFlags::kAnimated);
        keyed.set_file(0, gone);
        keyed.set_file(100, kept);
        keyed.set_file(200, gone);
        constant.update_references();
        keyed.update_references();
        // update_references registers the users with the handles: 1 reference from the constant
        // and 2 from the keys at 0 and 200.
        ASSERT_EQ(gone->get_reference_count(), 3);

        if (with_undo) list.set_undo(&undo);
        list.remove_file_pointer(gone);
        // The folder is removed after its file, so kept is the only child left to move.
        list.remove_file_pointer(folder);
        list.set_undo(nullptr);

        ASSERT_EQ(list.get_file_count(), 1);
        EXPECT_EQ(list.get_file(0), kept);
        FileHandleC* expected = with_undo ? gone : nullptr;
        EXPECT_EQ(constant.get_constant_file(), expected);
        const ControllerC* keys = keyed.get_controller();
        // The keys themselves stay; only their file is cleared, or left as is when the undo holds
        // the handle.
        ASSERT_EQ(keys->get_key_count(), 3);
        const FileHandleC* expected_keys[] = {expected, kept, expected};
        for (int i = 0; i < 3; ++i) {
            const auto* key = static_cast<const FileKeyC*>(keys->get_key(i));
            EXPECT_EQ(key->get_file(), expected_keys[i]) << "key " << i;
        }
        // With undo, the folder handle survives, so kept's parent link is left pointing at it.
        EXPECT_EQ(kept->get_parent(), with_undo ? folder : nullptr);
        // kept's single reference, from the key at 100, survives the removals.
        EXPECT_EQ(kept->get_reference_count(), 1);
        if (with_undo) {
            EXPECT_EQ(gone->get_reference_count(), 3);
        }
    }
}

TEST(FileHandle, EntryFlagsAndCopy)
{
    FileHandleC handle;
    handle.set_entry_flags(0x6);
    handle.add_entry_flags(0x1);
    handle.remove_entry_flags(0x2);
    // Trace: 0x6, add 0x1 gives 0x7, remove 0x2 gives 0x5, toggle 0x9 gives 0xC.
    handle.toggle_entry_flags(0x9);
    EXPECT_EQ(handle.get_entry_flags(), 0xCu);
    handle.set_name("n");
    handle.set_index(4);
    handle.set_parent_index(2);
    handle.add_reference(&handle);
    FileHandleC copy;
    // copy takes the name, the flags and the reference count, but not the index or parent index
    // (both become -1) and not the referring pointers themselves.
    copy.copy(&handle);
    EXPECT_STREQ(copy.get_name(), "n");
    EXPECT_EQ(copy.get_entry_flags(), 0xCu);
    EXPECT_EQ(copy.get_reference_count(), 1);
    EXPECT_EQ(copy.get_index(), -1);
    EXPECT_EQ(copy.get_parent_index(), -1);
    EXPECT_EQ(copy.get_reference(0), nullptr);
}

}  // namespace
}  // namespace lumivera
