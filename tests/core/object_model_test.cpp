/*
 * Checks the object model: ClassId printing and equality, EditableObjectC copies, UndoC undo and
 * redo, and ClassRegistryC lookups. Counter carries an int that copy and restore move between
 * instances. OtherCounter differs only in what create builds, which lets the registry test tell
 * which descriptor made an object. When two descriptors share a class id, the first one registered
 * wins.
 */
#include "core/class_descriptor.h"
#include "core/class_registry.h"
#include "core/editable_object.h"
#include "core/undo.h"

#include <gtest/gtest.h>

namespace lumivera {
namespace {

// A value with editing support: copies hold the same value, restore copies know their owner.
class Counter : public EditableObjectC {
public:
    int value = 0;
    int restores = 0;

    ObjectC* create() override { return new Counter(); }
    void copy(EditableObjectC* other) override { value = static_cast<Counter*>(other)->value; }
    // Works like copy, but also counts how often a restore happened.
    void restore(EditableObjectC* other) override
    {
        value = static_cast<Counter*>(other)->value;
        ++restores;
    }
};

class OtherCounter : public Counter {
public:
    ObjectC* create() override { return new OtherCounter(); }
};

TEST(ClassIdTest, PrintsAndCompares)
{
    // to_string prints a leading space and both halves as eight hex digits, and swapping the
    // halves gives a different id.
    EXPECT_EQ(ClassId(0xd73abc0c, 0x9df34452).to_string(), " (0xd73abc0c, 0x9df34452)");
    EXPECT_EQ(ClassId(0, 0x64), ClassId(0, 0x64));
    EXPECT_NE(ClassId(0, 0x64), ClassId(0x64, 0));
    EXPECT_TRUE(ClassId().is_null());
}

TEST(EditableObjectTest, CloneAndRestoreCopies)
{
    Counter original;
    original.value = 5;
    EXPECT_EQ(original.get_flags(), 1u);

    auto* clone = static_cast<Counter*>(original.clone());
    EXPECT_EQ(clone->value, 5);
    // A clone stands alone, while a restore copy records the original as its owner.
    EXPECT_EQ(clone->get_owner(), nullptr);

    auto* restore_copy = static_cast<Counter*>(original.make_restore_copy());
    EXPECT_EQ(restore_copy->value, 5);
    EXPECT_EQ(restore_copy->get_owner(), &original);
    EXPECT_EQ(original.notify_changed(), 0);
    clone->release();
    restore_copy->release();
}

TEST(EditableObjectTest, UndoCollectorRestoresAndRedoes)
{
    Counter counter;
    counter.value = 1;
    UndoC* undo = new UndoC("change");
    // begin_editing answers the previous undo, null at first, and installs the new one. undo later
    // goes back to the value held at this point, 1.
    EXPECT_EQ(counter.begin_editing(undo), nullptr);
    EXPECT_EQ(counter.get_undo(), undo);
    counter.value = 2;

    Counter* deleted = new Counter();
    undo->add_object(deleted, UndoC::kDeleted);
    EXPECT_EQ(deleted->get_flags(), 0u);

    undo->undo();
    EXPECT_TRUE(undo->is_undone());
    EXPECT_EQ(counter.value, 1);
    EXPECT_EQ(deleted->get_flags(), 1u);  // back alive

    // redo brings back the value held when undo ran, 2.
    undo->redo();
    EXPECT_EQ(counter.value, 2);
    EXPECT_EQ(deleted->get_flags(), 0u);
    // Passing null answers the undo that was installed.
    EXPECT_EQ(counter.begin_editing(nullptr), undo);
    delete undo;  // releases the copies and the object it holds as deleted
}

TEST(ClassRegistryTest, FirstRegisteredWins)
{
    static const SimpleClassDescriptor<Counter> first({1, {7, 8}, {0, 0x01000000}, "First", "first"});
    static const SimpleClassDescriptor<OtherCounter> second({1, {7, 8}, {0, 0x01000000}, "Second", "second"});
    static const SimpleClassDescriptor<OtherCounter> importer(
        {2, {9, 9}, {0, 0x02000001}, "Pictures", "picture importer", "PNG", {0, 0x2710}});

    ClassRegistryC registry;
    registry.register_class(&first);
    registry.register_class(&second);
    registry.register_class(&importer);
    // The duplicate still counts toward the three registered classes, but find answers the first
    // one.
    EXPECT_EQ(registry.get_class_count(), 3);
    EXPECT_EQ(registry.find({7, 8}), &first);

    ObjectC* created = registry.create({7, 8});
    ASSERT_NE(created, nullptr);
    // create used the first descriptor, so the object is a plain Counter.
    EXPECT_EQ(dynamic_cast<OtherCounter*>(created), nullptr);
    created->release();

    EXPECT_EQ(registry.create({0, 0}), nullptr);
    EXPECT_EQ(registry.find({8, 7}), nullptr);
    EXPECT_EQ(registry.get_class(3), nullptr);
    EXPECT_EQ(registry.get_module_name(3), nullptr);
    EXPECT_EQ(registry.get_class(-1), nullptr);
    EXPECT_STREQ(registry.get_module_name(0), "<internal>");

    EXPECT_EQ(importer.get_extension_count(), 1);
    EXPECT_STREQ(importer.get_extension(0), "PNG");
    EXPECT_EQ(importer.get_extension(1), nullptr);
    EXPECT_EQ(importer.get_required_device(0), ClassId(0, 0x2710));
    EXPECT_EQ(first.get_required_device_count(), 0);

    // {9, 9} builds an OtherCounter, which is a Counter, so create_as succeeds.
    Counter* typed = registry.create_as<Counter>({9, 9});
    ASSERT_NE(typed, nullptr);
    typed->release();
}

}  // namespace
}  // namespace lumivera
