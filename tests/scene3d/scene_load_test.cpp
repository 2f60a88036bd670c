/*
 * Tests how AseImporterC loads stored scenes. It covers how a node samples its key tracks, that
 * format versions 2 to 6 give the same tree with version-dependent defaults, how the frame range
 * and rate become a duration, that a saved scene loads back alike, and how hostile or cut bytes
 * end. Most tests build bytes with SceneBytes from the family_scene fixture and load them through
 * the local load_scene, which puts a name chunk ahead of the scene chunk. The duration test uses
 * test::load_scene instead, which writes no name chunk.
 */
#include "docfile/chunk_reader.h"
#include "docfile/chunk_writer.h"
#include "plugins/scene3d/ase_importer.h"
#include "plugins/scene3d/scene_format.h"
#include "scene3d/scene_bytes.h"
#include "support/chunk_files.h"
#include "support/temp_files.h"
#include "timeline/demo_interface.h"
#include "timeline/time_context.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumivera {
namespace {

using test::StoredNode;
using test::StoredObject;
using test::StoredScene;

// Loads `bytes` as the scene chunk of format `version` into `importer`; answers load's result.
int load_scene(AseImporterC& importer, const std::vector<uint8_t>& bytes, uint32_t version, ChunkReaderC& reader)
{
    test::ChunkFile file;
    file.write([&](ChunkWriterC& writer) {
        // The name chunk comes first so that get_file_name can be checked against "ship.ase" after
        // the load.
        writer.begin_chunk(AseImporterC::kNameChunk, 1);
        writer.write_string("ship.ase");
        writer.end_chunk();
        writer.begin_chunk(AseImporterC::kSceneChunk, version);
        writer.write(bytes.data(), bytes.size());
        writer.end_chunk();
    });
    // The caller's reader is passed in so its file-handle patches and error messages can be read
    // after the load returns.
    return file.read([&](ChunkReaderC& opened) { return importer.load(opened); }, &reader);
}

// Root with two children; the first has two children of its own, the second carries the camera
// that targets node 3 (the first grandchild: children are numbered before grandchildren).
StoredScene family_scene()
{
    StoredScene scene;
    StoredNode first;
    first.object_index = 0;
    first.object_type = SceneObjectC::kMesh;
    // The last position key at 320 and the scale key at 480 are the largest key times, which the
    // version test expects as last_frame when no frame range is stored.
    first.position_keys = {{0, {0, 0, 0}}, {320, {1, 2, 3}}};
    first.rotation_keys = {{160, {0, 0, 0, 1}}};
    first.scale_keys = {{480, {2, 2, 2}}};
    first.scale = {3, 3, 3};
    // Two default children with object_index -1; the second then gets the light, which makes it
    // node 4.
    first.children.resize(2);
    first.children[1].object_index = 2;
    first.children[1].object_type = SceneObjectC::kLight;
    StoredNode second;
    second.object_index = 1;
    second.object_type = SceneObjectC::kCamera;
    scene.root.children = {first, second};
    scene.ticks_per_frame = 80;
    scene.frames_per_second = 25;
    scene.first_frame = 2;
    scene.last_frame = 9;
    // Stored file numbers 4 and 7; the version test finds 7 as the second file-handle patch.
    scene.texture_files = {4, 7};
    StoredObject mesh;
    // Batch 0 is textured with texture 1 and has environment set; batch 1 is untextured and has
    // second_pass set. The version test reads these back as the mesh's environment_mapped and the
    // scene's needs_second_pass.
    mesh.batches = {test::square(1.0f, 0.0f, true, 1), test::square(1.0f, 0.0f, false)};
    mesh.batches[1].second_pass = 1;
    mesh.batches[0].environment = 1;
    StoredObject camera;
    camera.type = SceneObjectC::kCamera;
    camera.target = 3;
    StoredObject light;
    light.type = SceneObjectC::kLight;
    scene.objects = {mesh, camera, light};
    return scene;
}

TEST(SceneTrack, SamplesKeysAsStored)
{
    const QuatC a{0, 0, 0, 1};
    const QuatC b{0, 0, 1, 0};  // 180 degrees about z
    const QuatC minus_a{0, 0, 0, -1};
    struct Case {
        const char* name;
        std::vector<VectorKey> keys;
        float t;
        Vector3C expected;
    };
    // With keys at 10 and 20, time 15 is halfway and gives 2 from 1 and 3, while times outside the
    // keys clamp to the nearest end key. For the two keys at time 20, exactly 20 gives the later
    // key's 9. At 19.999 the track still interpolates from 1 toward the first time-20 key's 5 and
    // gives about 4.9996, which is why x is compared within 1e-3.
    const std::vector<Case> cases = {
        {"one key at every time", {{100, {1, 2, 3}}}, 5000.0f, {1, 2, 3}},
        {"one key before it", {{100, {1, 2, 3}}}, -50.0f, {1, 2, 3}},
        {"before the first key", {{10, {1, 0, 0}}, {20, {3, 0, 0}}}, 0.0f, {1, 0, 0}},
        {"after the last key", {{10, {1, 0, 0}}, {20, {3, 0, 0}}}, 25.0f, {3, 0, 0}},
        {"between keys", {{10, {1, 0, 0}}, {20, {3, 0, 0}}}, 15.0f, {2, 0, 0}},
        {"equal times: earlier key up to the time",
         {{10, {1, 0, 0}}, {20, {5, 0, 0}}, {20, {9, 0, 0}}},
         20.0f,
         {9, 0, 0}},
        {"equal times: before the time", {{10, {1, 0, 0}}, {20, {5, 0, 0}}, {20, {9, 0, 0}}}, 19.999f, {5, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh scene and node per case, so no track or value carries over between cases.
        Scene3DC scene;
        SceneNodeC node(scene);
        node.position_keys = c.keys;
        node.sample(c.t);
        EXPECT_NEAR(node.position.x, c.expected.x, 1e-3f);
        // y and z can be compared exactly because each case's keys hold constant y and z, so
        // interpolation cannot change them.
        EXPECT_EQ(node.position.y, c.expected.y);
        EXPECT_EQ(node.position.z, c.expected.z);
    }

    // A track without keys keeps the stored value.
    Scene3DC scene;
    SceneNodeC node(scene);
    node.scale = {4, 5, 6};
    node.sample(10.0f);
    EXPECT_EQ(node.scale, (Vector3C{4, 5, 6}));

    // Rotation pairs with a negative dot product go the long way round: halfway from a to -a is
    // not a (the short way would stay put).
    node.rotation_keys = {{0, a}, {10, minus_a}};
    node.sample(5.0f);
    EXPECT_NE(node.rotation, a);
    // a and b are 180 degrees apart, with a dot product of 0, so halfway is 90 degrees about z:
    // (0, 0, sin 45°, cos 45°), both parts about 0.7071.
    node.rotation_keys = {{0, a}, {10, b}};
    node.sample(5.0f);
    EXPECT_NEAR(node.rotation.z, 0.7071f, 1e-3f);
    EXPECT_NEAR(node.rotation.w, 0.7071f, 1e-3f);
}

TEST(SceneLoad, EveryFormatVersionLoadsTheSameTree)
{
    const StoredScene stored = family_scene();
    for (int32_t version = 2; version <= 6; ++version) {
        SCOPED_TRACE("version " + std::to_string(version));
        AseImporterC importer;
        ChunkReaderC reader;
        // Version 2 carries each object body inside its node, while from version 3 the object list
        // follows the texture files, so the same fixture exercises both layouts.
        ASSERT_EQ(load_scene(importer, test::SceneBytes(stored, version).bytes(), uint32_t(version), reader), kEnd);
        EXPECT_STREQ(importer.get_file_name(), "ship.ase");
        Scene3DC* scene = importer.get_scene();
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(scene->version, version);
        // The root, its two children and the first child's two children.
        ASSERT_EQ(scene->get_node_count(), 5);
        // Numbering: root 0, its children 1 and 2, then the first child's children 3 and 4.
        SceneNodeC* first = scene->get_node(1);
        EXPECT_EQ(first, scene->get_root().children[0].get());
        EXPECT_EQ(first->children[0]->index, 3);
        ASSERT_EQ(scene->get_object_count(), 3);
        ASSERT_NE(first->object, nullptr);
        EXPECT_EQ(first->object->get_type(), SceneObjectC::kMesh);
        auto* mesh = dynamic_cast<MeshObjectC*>(first->object);
        ASSERT_NE(mesh, nullptr);
        // Comes from batch 0's environment byte.
        EXPECT_EQ(mesh->environment_mapped, 1);
        ASSERT_EQ(mesh->batches.size(), 2u);
        EXPECT_EQ(mesh->batches[0].vertex_count, 6);
        // Comes from batch 1's second_pass byte.
        EXPECT_TRUE(scene->needs_second_pass);
        ASSERT_EQ(scene->get_camera_nodes().size(), 1u);
        ASSERT_EQ(scene->get_light_nodes().size(), 1u);
        auto* camera = dynamic_cast<CameraObjectC*>(scene->get_camera_nodes()[0]->object);
        ASSERT_NE(camera, nullptr);
        // The stored target 3 resolves to node 3, the first child's first child.
        EXPECT_EQ(camera->get_target(), scene->get_node(3));
        EXPECT_EQ(importer.get_referenced_file_count(), 2);
        EXPECT_EQ(reader.get_file_handle_patch_index(1), 7);

        // Scale keys arrive from version 4; before it the stored scale stays.
        EXPECT_EQ(first->scale_keys.size(), version >= 4 ? 1u : 0u);
        // Frame settings arrive from version 5 and 6; before, the defaults and the largest key time.
        EXPECT_EQ(scene->ticks_per_frame, version >= 5 ? 80 : 160);
        EXPECT_EQ(scene->frames_per_second, version >= 5 ? 25 : 30);
        EXPECT_EQ(scene->first_frame, version >= 6 ? 2 : 0);
        // With no stored range, last_frame is the largest key time: the scale key's 480 once scale
        // keys load from version 4, otherwise the last position key's 320.
        EXPECT_EQ(scene->last_frame, version >= 6 ? 9 : version >= 4 ? 480 : 320);
    }
}

TEST(SceneLoad, TimesFollowTheFrameRange)
{
    AseImporterC importer;
    // Before any load, the duration and the start time answer -1.
    EXPECT_EQ(importer.get_duration(), -1);
    EXPECT_EQ(importer.get_start_time(), -1.0f);
    ChunkReaderC reader;
    ASSERT_EQ(load_scene(importer, test::SceneBytes(family_scene(), 6).bytes(), 6, reader), kEnd);
    EXPECT_EQ(importer.get_duration(), -1);  // no demo interface yet
    TimeContextC time(120, 4, 2);
    DemoInterfaceC demo(nullptr, nullptr, nullptr, &time);
    // The duration needs the demo interface's time context to turn frames into ticks.
    importer.initialise(1, &demo);
    // 7 frames at 25 per second in ticks of 2048 a second.
    EXPECT_EQ(importer.get_duration(), int32_t(7.0 / 25.0 * 2048.0));
    // Start and end are the first and last frame divided by the rate, in seconds: 2 / 25 = 0.08
    // and 9 / 25 = 0.36.
    EXPECT_FLOAT_EQ(importer.get_start_time(), 2.0f / 25.0f);
    EXPECT_FLOAT_EQ(importer.get_end_time(), 9.0f / 25.0f);
    EXPECT_EQ(importer.get_default_effect_class_id(), class_ids::kSimpleEngineEffect);
}

TEST(SceneLoad, DurationOfAnyStoredFrameRangeAndRate)
{
    TimeContextC time(120, 4, 2);  // 2048 ticks a second
    DemoInterfaceC demo(nullptr, nullptr, nullptr, &time);
    struct Case {
        int32_t frames_per_second, first_frame, last_frame, duration;
    };
    // The expected durations are (last - first) / rate seconds at 2048 ticks a second, truncated
    // toward zero and clamped to int32. So 7 / 25 gives 573.44 and then 573. 1048576 frames at 1
    // per second reach 2^31 ticks and clamp to INT32_MAX, and the reversed full range clamps to
    // INT32_MIN. A rate of 0 gives -1 whatever the range. The INT32_MAX rate over the full range
    // gives just over 4096; the INT32_MIN rate gives just above -4096, which truncates to -4095.
    const Case cases[] = {
        {25, 2, 9, 573},
        {0, 2, 9, -1},  // a still
        {0, 0, 0, -1},
        {0, INT32_MIN, INT32_MAX, -1},
        {1, 0, 1048575, 2147481600},  // the last whole second of ticks
        {1, 0, 1048576, INT32_MAX},
        {1, INT32_MIN, INT32_MAX, INT32_MAX},
        {1, INT32_MAX, INT32_MIN, INT32_MIN},
        {INT32_MAX, INT32_MIN, INT32_MAX, 4096},
        {-25, 2, 9, -573},
        {INT32_MIN, INT32_MIN, INT32_MAX, -4095},
    };
    for (const Case& c : cases) {
        // The frame count is formed in 64 bits so that the INT32_MIN to INT32_MAX case does not
        // overflow in the label.
        SCOPED_TRACE(std::to_string(c.last_frame - int64_t(c.first_frame)) + " frames at " +
                     std::to_string(c.frames_per_second));
        // Only a root node and the frame settings; test::load_scene stores this as version 6 with
        // no name chunk.
        StoredScene stored;
        stored.frames_per_second = c.frames_per_second;
        stored.first_frame = c.first_frame;
        stored.last_frame = c.last_frame;
        AseImporterC importer;
        ASSERT_TRUE(test::load_scene(importer, stored));
        importer.initialise(1, &demo);
        EXPECT_EQ(importer.get_duration(), c.duration);
    }
}

// What the document saves loads back as the same scene.
TEST(SceneLoad, SavedSceneLoadsBackTheSame)
{
    // Both the version 2 and the version 6 input save in the newest format, which b.version being
    // 6 checks.
    for (int32_t version : {2, 6}) {
        SCOPED_TRACE("version " + std::to_string(version));
        AseImporterC importer;
        ChunkReaderC reader;
        ASSERT_EQ(load_scene(importer, test::SceneBytes(family_scene(), version).bytes(), uint32_t(version), reader),
                  kEnd);
        test::ChunkFile saved;
        saved.write([&](ChunkWriterC& w) { importer.save(w); });
        AseImporterC again;
        ChunkReaderC second;
        // A second reader, so the reloaded file's patches are counted apart from the first load's.
        ASSERT_EQ(saved.read([&](ChunkReaderC& opened) { return again.load(opened); }, &second), kEnd);
        const Scene3DC& a = *importer.get_scene();
        const Scene3DC& b = *again.get_scene();
        EXPECT_EQ(b.version, 6);
        EXPECT_EQ(b.get_node_count(), a.get_node_count());
        EXPECT_EQ(b.get_object_count(), a.get_object_count());
        EXPECT_EQ(b.last_frame, a.last_frame);
        EXPECT_EQ(b.ticks_per_frame, a.ticks_per_frame);
        EXPECT_EQ(b.get_camera_nodes().size(), 1u);
        for (int i = 0; i < a.get_node_count(); ++i) {
            EXPECT_EQ(b.get_node(i)->position_keys.size(), a.get_node(i)->position_keys.size());
            EXPECT_EQ(b.get_node(i)->scale, a.get_node(i)->scale);
            // Objects are compared by index, with -1 standing for a node that has none.
            EXPECT_EQ(b.get_node(i)->object ? b.get_node(i)->object->get_index() : -1,
                      a.get_node(i)->object ? a.get_node(i)->object->get_index() : -1);
        }
        auto* mesh = dynamic_cast<MeshObjectC*>(b.get_object(0));
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->batches[0].vertex_data, dynamic_cast<MeshObjectC*>(a.get_object(0))->batches[0].vertex_data);
        // The two stored texture files come back as two file-handle patches.
        EXPECT_EQ(second.get_file_handle_patch_count(), 2);
    }
}

TEST(SceneLoad, HostileScenesAreErrorsOrDroppedReferences)
{
    struct Case {
        const char* name;
        StoredScene stored;
        int expected;
    };
    std::vector<Case> cases;
    {
        StoredScene s = family_scene();
        // The textured layout is 32 bytes, so a size of 12 claims less than the floats that
        // SceneBytes still writes.
        s.objects[0].batches[0].vertex_size = 12;  // smaller than the textured layout
        cases.push_back({"vertex size below its layout", s, kReadError});
    }
    {
        StoredScene s;
        StoredNode* node = &s.root;
        // Builds a single chain of kMaxDepth + 2 nodes below the root, which is past the depth
        // limit.
        for (int depth = 0; depth < Scene3DC::kMaxDepth + 2; ++depth) {
            node->children.resize(1);
            node = &node->children[0];
        }
        cases.push_back({"deeper than the limit", s, kReadError});
    }
    {
        // Each out-of-range reference must be dropped while the load still ends in kEnd: 99 is
        // past the two textures, 1000 is past the five nodes and 42 is past the three objects.
        StoredScene s = family_scene();
        s.objects[0].batches[0].texture = 99;
        s.objects[1].target = 1000;
        s.root.children[1].object_index = 42;
        s.objects[2].type = 3;  // no known body
        cases.push_back({"indices outside their lists and an unknown type", s, kEnd});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AseImporterC importer;
        ChunkReaderC reader;
        EXPECT_EQ(load_scene(importer, test::SceneBytes(c.stored, 6).bytes(), 6, reader), c.expected);
        if (c.expected == kReadError) {
            EXPECT_GT(reader.get_error_message_count(), 0);
        }
        if (c.expected != kEnd) continue;
        Scene3DC& scene = *importer.get_scene();
        // Node 2 held object 42. Object 2 had the unknown type, so node 4, which pointed at it,
        // has no object either.
        EXPECT_EQ(scene.get_node(2)->object, nullptr);
        EXPECT_EQ(scene.get_object(2), nullptr);
        EXPECT_EQ(scene.get_texture(99), nullptr);
        EXPECT_EQ(scene.get_node(4)->object, nullptr);  // the unknown type left no object
    }

    // Lying counts: every count field set to a huge value is refused before anything is made.
    const std::vector<uint8_t> good = test::SceneBytes(family_scene(), 6).bytes();
    int refused = 0;
    // Each four-byte step from the start is overwritten in turn. The one-byte batch fields shift
    // later values off four-byte steps, so some writes straddle two fields, and each result must
    // still be kEnd or kReadError.
    for (size_t offset = 0; offset + 4 <= good.size(); offset += 4) {
        std::vector<uint8_t> bad = good;
        const int32_t huge = 0x7FFFFFF0;
        std::memcpy(&bad[offset], &huge, 4);
        AseImporterC importer;
        ChunkReaderC reader;
        const int result = load_scene(importer, bad, 6, reader);
        EXPECT_TRUE(result == kEnd || result == kReadError) << "offset " << offset;
        refused += result == kReadError;
    }
    // More than five of the offsets must hit a count and be refused.
    EXPECT_GT(refused, 5);

    // Truncated at every length: an error or a shorter scene, never a crash.
    for (size_t length = 0; length < good.size(); length += 3) {
        AseImporterC importer;
        ChunkReaderC reader;
        const std::vector<uint8_t> cut(good.begin(), good.begin() + std::ptrdiff_t(length));
        const int result = load_scene(importer, cut, 6, reader);
        EXPECT_TRUE(result == kReadError || result == kEnd || result == kEndOfFile) << "length " << length;
    }
}

}  // namespace
}  // namespace lumivera
