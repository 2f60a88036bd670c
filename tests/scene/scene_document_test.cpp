#include "plugins/builtin_classes.h"
#include "core/class_registry.h"
#include "core/device_context.h"
#include "params/controller.h"
#include "params/file_key.h"
#include "plugins/scene/scene_to_image.h"
#include "plugins/scene/shared_buffer.h"
#include "scene/nested_stage.h"
#include "support/chunk_files.h"
#include "support/temp_files.h"
#include "timeline/document.h"
#include "timeline/file_list.h"

#include <gtest/gtest.h>

#include <string>

namespace lumivera {
namespace {

using namespace test;

// Stores the load result in result and returns the failure report, which is empty when loading
// raised no complaint.
std::string quiet_load(Document& document, const std::string& path, int& result)
{
    result = document.load(path);
    return document.get_failure_report();
}

// A document with a named scene (a nested layer of one square, markers and a background), a
// shared buffer and a picture rendered from the scene into it, and a scene effect on top.
void fill(Document& document)
{
    // The files are added in order, so the scene, the shared buffer and the picture get indices 0,
    // 1 and 2, which the load test relies on.
    FileListC& files = document.get_file_list();
    auto* scene = new SceneC();
    scene->set_file_name("Inner");
    CompositionC& nested = *scene->get_composition();
    nested.set_size(320, 200);
    nested.set_length(777);
    nested.set_background_colour(0.25f, 0.5f, 0.75f, 1.0f);
    nested.add_marker(3, "drop", 99);
    // The layer is active from tick 10 to tick 500 and holds a green square 30 units wide centred
    // at (10, 20).
    add_square(add_layer(nested, 10, 500), {10, 20}, 30, kGreen);
    FileHandleC* scene_file = files.add_file(scene, nullptr);

    auto* shared = new SharedBufferC();
    shared->set_file_name("Shared");
    shared->set_size(300, 200);
    FileHandleC* shared_file = files.add_file(shared, nullptr);

    auto* picture = new SceneToImageC();
    picture->set_file_name("Rendered");
    // The picture refers to the scene and the shared buffer by their file handles, and these
    // references must be restored on load.
    picture->set_scene_file(scene_file);
    picture->set_shared_buffer_file(shared_file);
    files.add_file(picture, nullptr);

    // The outer composition shows the scene at (5, 6), scaled by (2, 3).
    add_scene_effect(add_layer(document.get_composition()), *scene_file, {5, 6}, {2, 3});
    // The document's device context gets one GL driver, which is saved with it.
    document.get_device_context().add(new GlDeviceDriver());
}

TEST(SceneDocument, SavesWhatItLoads)
{
    TempDir dir;
    ClassRegistryC registry;
    register_all_classes(registry);
    const std::string first = dir.file("first.dmo");
    {
        // The failure handler discards every message.
        Document document(registry, [](std::string_view, std::string_view) {});
        fill(document);
        ASSERT_EQ(document.save(first), kOk);
    }
    Document loaded(registry, [](std::string_view, std::string_view) {});
    int result = 0;
    ASSERT_EQ(quiet_load(loaded, first, result), "");
    ASSERT_EQ(result, kOk);

    FileListC& files = loaded.get_file_list();
    ASSERT_EQ(files.get_file_count(), 3);
    auto* scene = dynamic_cast<SceneC*>(files.get_file(0)->get_importable());
    auto* shared = dynamic_cast<SharedBufferC*>(files.get_file(1)->get_importable());
    auto* picture = dynamic_cast<SceneToImageC*>(files.get_file(2)->get_importable());
    ASSERT_TRUE(scene && shared && picture);
    const CompositionC& nested = *scene->get_composition();
    EXPECT_STREQ(scene->get_file_name(), "Inner");
    EXPECT_EQ(nested.get_width(), 320);
    EXPECT_EQ(nested.get_length(), 777);
    EXPECT_EQ(nested.get_marker_count(), 1);
    ASSERT_EQ(nested.get_layer_count(), 1);
    EXPECT_EQ(nested.get_layer(0)->get_effect_count(), 1);
    // The info text is built from the nested size and its layer count.
    EXPECT_STREQ(scene->get_info_text(), "320 x 200, 1 layers");
    EXPECT_EQ(scene->get_duration(), 777);
    // Integer arithmetic: 777 * 2 = 1554, and 1554 / 256 = 6 before conversion to float.
    EXPECT_EQ(scene->get_end_time(), float(777 * 2 / 256));
    EXPECT_EQ(shared->get_buffer_width(), 300);
    EXPECT_EQ(shared->get_buffer_height(), 200);
    EXPECT_STREQ(picture->get_file_name(), "Rendered");
    EXPECT_EQ(picture->get_scene_file(), files.get_file(0));
    EXPECT_EQ(picture->get_shared_buffer_file(), files.get_file(1));
    // The picture's width follows the scene's 320, not the shared buffer's 300.
    EXPECT_EQ(picture->get_width(), 320.0f);
    auto* effect = dynamic_cast<SceneEffectC*>(loaded.get_composition().get_layer(0)->get_effect(0));
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(parameter<FileParameterC>(*effect, 1, SceneEffectC::kScene).get_file_handle(0), files.get_file(0));

    const std::string second = dir.file("second.dmo");
    ASSERT_EQ(loaded.save(second), kOk);
    // Saving the loaded document must reproduce the first file byte for byte.
    EXPECT_EQ(read_bytes(first), read_bytes(second));
}

TEST(SceneDocument, BadEntriesAreRefusedOrDropped)
{
    TempDir dir;
    const std::string path = dir.file("bad.dmo");
    const struct {
        const char* name;
        ClassId class_id;
        uint32_t version;
        std::function<void(ChunkWriterC&)> content;
        int result;
    } cases[] = {
        {"shared buffer cut short", SharedBufferC::kClassId, 1,
         [](ChunkWriterC& w) {
             // The entry stops after its name and one int32, so the loader runs out of data.
             w.write_string_cut("S", 255);
             w.write_value(int32_t(64));
         },
         kReadError},
        {"picture cut short", SceneToImageC::kClassId, 2,
         [](ChunkWriterC& w) {
             w.write_string_cut("P", 255);
             w.write_value(int32_t(0));
         },
         kReadError},
        {"picture naming entries that do not exist", SceneToImageC::kClassId, 2,
         [](ChunkWriterC& w) {
             w.write_string_cut("P", 255);
             // Indices 7 and -9 match no file-list entry; loading still succeeds and the
             // references are left empty.
             w.write_value(int32_t(7));
             w.write_value(int32_t(-9));
         },
         kOk},
        {"scene with an unknown chunk version", SceneC::kClassId, 1, [](ChunkWriterC&) {}, kOk},
    };
    ClassRegistryC registry;
    register_all_classes(registry);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            ChunkWriterC writer;
            ASSERT_EQ(writer.open(path.c_str(), kDocumentMagic), kOk);
            // The file-list chunk holds one entry: two values, the class id and the name.
            writer.begin_chunk(0x1000, 2);
            writer.write_value(uint32_t(0));
            writer.write_value(int32_t(-1));
            writer.write_class_id(c.class_id);
            writer.write_string_cut("entry", 255);
            // The scene case stores its composition under a version this player does not read.
            writer.begin_chunk(0x1000, c.class_id == SceneC::kClassId ? 9 : c.version);
            c.content(writer);
            // The content chunk is nested in the entry chunk, so both have to be closed.
            writer.end_chunk();
            writer.end_chunk();
            // A device-context chunk naming the GL driver follows the file list.
            writer.begin_chunk(0x5000, 1);
            writer.write_class_id(GlDeviceDriver::kClassId);
            writer.write_string_cut("Gl Device Driver", 255);
            writer.end_chunk();
            writer.close();
            // The writer's error is checked after close, so a failed write stops the case.
            ASSERT_EQ(writer.get_error(), kOk);
        }
        Document document(registry, [](std::string_view, std::string_view) {});
        int result = 0;
        quiet_load(document, path, result);
        EXPECT_EQ(result, c.result);
        // Only a picture that loaded successfully is checked for references left empty.
        if (auto* picture = dynamic_cast<SceneToImageC*>(document.get_file_list().get_file(0)->get_importable());
            picture && result == kOk) {
            EXPECT_EQ(picture->get_scene_file(), nullptr);
            EXPECT_EQ(picture->get_shared_buffer_file(), nullptr);
        }
        // A scene whose composition chunk has an unreadable version keeps an empty composition.
        if (auto* scene = dynamic_cast<SceneC*>(document.get_file_list().get_file(0)->get_importable())) {
            EXPECT_EQ(scene->get_composition()->get_layer_count(), 0);
        }
    }
}

TEST(SceneReferences, FileParametersOfTheNestedCompositionInWalkOrder)
{
    // File parameters of the scene effect take only scenes.
    SceneC first_scene, second_scene, third_scene;
    FileHandleC first, second, third;
    first.set_importable(&first_scene);
    second.set_importable(&second_scene);
    third.set_importable(&third_scene);
    SceneC scene;
    // A scene with no effects refers to no files.
    EXPECT_EQ(scene.get_referenced_file_count(), 0);
    LayerC& layer = add_layer(*scene.get_composition());
    add_scene_effect(layer, first, {0, 0}, {1, 1});
    EXPECT_EQ(scene.get_referenced_file_count(), 1);

    // An animated file parameter: three keys, one without a file, count twice; its static value
    // is then ignored.
    auto& animated = add_effect<SceneEffectC>(layer);
    auto& files = parameter<FileParameterC>(animated, 1, SceneEffectC::kScene);
    files.set_file(0, &third);
    // With the animated flag set, the controller's keys are walked and the static value is
    // ignored.
    files.add_param_flags(ParamFlags::kAnimated);
    ControllerC* controller = files.get_controller();
    ASSERT_NE(controller, nullptr);
    // Keys at 0, 10 and 20 hold the second file, no file and the first file.
    for (auto [time, file] : {std::pair<int32_t, FileHandleC*>{0, &second}, {10, nullptr}, {20, &first}})
        dynamic_cast<FileKeyC&>(*controller->add_key(time)).set_file(file);

    // The new effect went to the front of the layer, so it is walked first.
    ASSERT_EQ(scene.get_referenced_file_count(), 3);
    // The animated effect's keys come first (the second file, then the first file), and the older
    // effect's first file comes last.
    EXPECT_EQ(scene.get_referenced_file(0), &second);
    EXPECT_EQ(scene.get_referenced_file(1), &first);
    EXPECT_EQ(scene.get_referenced_file(2), &first);
    // An index past the end, or a negative one, gives nullptr.
    EXPECT_EQ(scene.get_referenced_file(3), nullptr);
    EXPECT_EQ(scene.get_referenced_file(-1), nullptr);
}

TEST(SceneReferences, AChangeOfASceneThatShowsItselfIsPassedOnOnce)
{
    FileListC list;
    // The list holds the scene through the handle it returns.
    FileHandleC* handle = list.add_file(new SceneC(), nullptr);
    auto* inner = dynamic_cast<SceneC*>(handle->get_importable());
    add_scene_effect(add_layer(*inner->get_composition()), *handle, {0, 0}, {1, 1});
    // The scene registers its references, and its own handle is among them, so the handle's count
    // reaches at least 2.
    inner->update_file_references();
    EXPECT_GE(handle->get_reference_count(), 2);
    // The handle tells the effect's parameter, which tells the composition, which tells the
    // scene, which tells the handle again: that round ends.
    inner->get_composition()->notify_changed();
    // The check is that the notify_changed call above returns.
    SUCCEED();
}

}  // namespace
}  // namespace lumivera
