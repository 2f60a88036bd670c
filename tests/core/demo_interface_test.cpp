/*
 * DemoInterfaceC is checked on its own with null collaborators, then over a FileListC, and
 * DeviceContextC is checked next to it. The path conversions write into fixed buffers of
 * kPathBufferSize bytes and answer null when a result will not fit. Sessions nest as a stack with
 * growing ids, and misuse is reported through the trace sink rather than failing. Interfaces and
 * devices are added by pointer and found again by super class or class id.
 */
#include "core/class_ids.h"
#include "core/device_context.h"
#include "support/test_classes.h"
#include "timeline/demo_interface.h"
#include "timeline/file_handle.h"
#include "timeline/file_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumivera {
namespace {

TEST(DemoInterface, RelativePaths)
{
    DemoInterfaceC demo(nullptr, nullptr, nullptr, nullptr);
    struct Case {
        const char* path;
        bool relative;
    };
    // A path counts as absolute here when a letter drive is followed by either kind of slash, or
    // when it starts with two separators. A bare drive, a digit drive, a single leading separator,
    // an empty string and null all count as relative.
    const Case cases[] = {
        {nullptr, true},       {"", true},          {"C:", true},
        {"C:\\name", false},   {"c:/name", false},  {"\\\\server\\x", false},
        {"//server/x", false}, {"dir\\name", true}, {"1:\\name", true},
        {"\\name", true},      {"/name", true},
    };
    for (const Case& c : cases) EXPECT_EQ(demo.is_relative_path(c.path), c.relative) << (c.path ? c.path : "null");
}

TEST(DemoInterface, DocumentPathDropsItsTrailingSeparator)
{
    DemoInterfaceC demo(nullptr, nullptr, nullptr, nullptr);
    // Either kind of trailing separator is dropped, so "C:\\demos\\" is stored as "C:\\demos". A
    // null path leaves an empty string, not null.
    demo.set_document_path("C:\\demos\\");
    EXPECT_STREQ(demo.get_document_path(), "C:\\demos");
    demo.set_document_path("C:/demos/");
    EXPECT_STREQ(demo.get_document_path(), "C:/demos");
    demo.set_document_path(nullptr);
    EXPECT_STREQ(demo.get_document_path(), "");
}

TEST(DemoInterface, MakeRelativeAndAbsolutePaths)
{
    DemoInterfaceC demo(nullptr, nullptr, nullptr, nullptr);
    demo.set_document_path("C:\\demos");
    struct Case {
        const char* path;
        const char* relative;
        const char* absolute;
    };
    // The folder is stripped when a separator and more text follow it. "C:\\demosX" is not below
    // the folder and "C:\\demos\\" has nothing after it, so both come back unchanged.
    // make_absolute_path joins the folder, a backslash and a relative path, so "pics\\a.png"
    // becomes "C:\\demos\\pics\\a.png", and it leaves absolute paths as they are.
    const Case cases[] = {
        {"C:\\demos\\pics\\a.png", "pics\\a.png", "C:\\demos\\pics\\a.png"},
        {"pics\\a.png", "pics\\a.png", "C:\\demos\\pics\\a.png"},
        {"C:\\demosX\\a.png", "C:\\demosX\\a.png", "C:\\demosX\\a.png"},  // a sibling folder, not below
        {"C:\\demos\\", "C:\\demos\\", "C:\\demos\\"},                    // nothing after the folder
        {"D:\\other\\a.png", "D:\\other\\a.png", "D:\\other\\a.png"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(demo.make_relative_path(c.path), c.relative) << c.path;
        EXPECT_STREQ(demo.make_absolute_path(c.path), c.absolute) << c.path;
    }
    EXPECT_EQ(demo.make_relative_path(nullptr), nullptr);
    EXPECT_EQ(demo.make_absolute_path(nullptr), nullptr);

    // The two operations keep separate buffers.
    const char* relative = demo.make_relative_path("C:\\demos\\x");
    // relative is read only after make_absolute_path has run, so it must still read "x" at that
    // point.
    const char* absolute = demo.make_absolute_path("y");
    EXPECT_STREQ(relative, "x");
    EXPECT_STREQ(absolute, "C:\\demos\\y");
}

TEST(DemoInterface, PathsThatDoNotFitAreRefused)
{
    DemoInterfaceC demo(nullptr, nullptr, nullptr, nullptr);
    demo.set_document_path("C:\\demos");
    const std::string fits(DemoInterfaceC::kPathBufferSize - 1, 'a');
    const std::string too_long(DemoInterfaceC::kPathBufferSize, 'a');
    EXPECT_NE(demo.make_relative_path(fits.c_str()), nullptr);
    EXPECT_EQ(demo.make_relative_path(too_long.c_str()), nullptr);
    // The folder and its separator push a name that fits alone past the buffer.
    const std::string name(DemoInterfaceC::kPathBufferSize - 1 - 9, 'b');
    EXPECT_NE(demo.make_absolute_path(name.c_str()), nullptr);
    EXPECT_EQ(demo.make_absolute_path((name + "b").c_str()), nullptr);
}

TEST(DemoInterface, SessionsAndTheirTraces)
{
    DemoInterfaceC demo(nullptr, nullptr, nullptr, nullptr);
    std::vector<std::string> traces;
    demo.set_trace_sink([&](std::string_view text) { traces.emplace_back(text); });

    // With no session open, end_session writes the first trace and changes nothing.
    demo.end_session(1);
    demo.set_session_value(5);  // no session: nothing happens
    EXPECT_EQ(demo.begin_session(), 1);
    EXPECT_EQ(demo.begin_session(), 2);
    demo.set_session_value(9);
    EXPECT_EQ(demo.get_innermost_session_value(), 9u);
    // Only the innermost session can be ended. A wrong id is traced with the innermost id first,
    // and both sessions stay open.
    demo.end_session(1);  // not the innermost
    EXPECT_EQ(demo.get_session_count(), 2);
    EXPECT_EQ(demo.get_innermost_session_id(), 2);
    demo.end_session(2);
    demo.end_session(1);
    EXPECT_EQ(demo.get_session_count(), 0);
    // Ids are not reused once all sessions have ended: the next one is 3, not 1.
    EXPECT_EQ(demo.begin_session(), 3);

    EXPECT_EQ(traces, (std::vector<std::string>{"DemoInterfaceC::end_session(): no sessions to end!\n",
                                                "DemoInterfaceC::end_session(): session ID mismatch! (2 != 1)\n"}));
}

TEST(DemoInterface, InterfacesAreOwnedAndFoundByCategory)
{
    DemoInterfaceC demo(nullptr, nullptr, nullptr, nullptr);
    auto* component = new test::TestComponentC();
    auto* device = new test::TestGraphicsDeviceC();
    // The demo interface takes these objects, so they are not deleted here.
    demo.add_interface(component);
    demo.add_interface(device);
    // The device is found by the graphics-device category, and a category nobody added gives null.
    EXPECT_EQ(demo.find_interface(super_class::kGraphicsDevice), device);
    EXPECT_EQ(demo.find_interface(ClassId{0, 1}), component);
    EXPECT_EQ(demo.find_interface(super_class::kViewport), nullptr);
}

TEST(DemoInterface, NotifyFileChangedReachesTheImportablesThatUseTheFile)
{
    FileListC files;
    auto* used = new test::TestImportableC();
    FileHandleC* used_handle = files.add_file(used, nullptr);
    auto* user = new test::TestImportableC();
    user->referenced_ = used_handle;
    files.add_file(user, nullptr);
    files.add_folder("folder", nullptr);
    DemoInterfaceC demo(nullptr, &files, nullptr, nullptr);
    // Only the importable that references the handle hears of the change; the importable behind
    // the handle itself does not.
    EXPECT_EQ(demo.notify_file_changed(used_handle), 3);
    EXPECT_EQ(user->changed_count, 1);
    EXPECT_EQ(used->changed_count, 0);
    EXPECT_EQ(demo.open_file("no/such/file", 0, 0), nullptr);
    demo.initialise_importable(user, 1);
    EXPECT_EQ(user->get_demo_interface(), &demo);
}

TEST(DeviceContext, FindAddRemove)
{
    DeviceContextC context;
    auto* device = new test::TestGraphicsDeviceC();
    auto* component = new test::TestComponentC();
    context.add(component);
    context.add(device);
    context.add(nullptr);
    EXPECT_EQ(context.get_count(), 2);
    EXPECT_EQ(context.find_by_super_class_id(super_class::kGraphicsDevice), device);
    EXPECT_EQ(context.find_by_class_id(test::kTestComponentClassId), component);
    EXPECT_EQ(context.get(2), nullptr);
    EXPECT_EQ(context.get(-1), nullptr);
    // Removing an id that was never added changes nothing. Removing the component shifts the
    // device down to index 0.
    context.remove(ClassId{9, 9});
    EXPECT_EQ(context.get_count(), 2);
    context.remove(test::kTestComponentClassId);
    EXPECT_EQ(context.get_count(), 1);
    EXPECT_EQ(context.get(0), device);
}

}  // namespace
}  // namespace lumivera
