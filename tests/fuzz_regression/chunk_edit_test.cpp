// Every chunk of a set of documents met twice, missing, and swapped with the next one: each edited
// document goes through the document target (load, evaluate, save, load again alike) and the frame
// target (load and draw). Under the sanitizers a dangling reference left by a replaced or missing
// chunk fails here.

#include "plugins/builtin_classes.h"
#include "authoring/document_json.h"
#include "core/class_registry.h"
#include "support/chunk_edits.h"
#include "support/cycle_document.h"
#include "support/fuzz_targets.h"
#include "support/temp_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace lumivera {
namespace {

namespace fs = std::filesystem;

// The frame is drawn where the seeds' compositions show everything.
constexpr uint8_t kFrameTime[4] = {0xbc, 0x02, 0, 0};

std::vector<uint8_t> with_frame_time(const std::vector<uint8_t>& document)
{
    std::vector<uint8_t> input(std::begin(kFrameTime), std::end(kFrameTime));
    input.insert(input.end(), document.begin(), document.end());
    return input;
}

void run_frame_target(const std::vector<uint8_t>& document)
{
    const std::vector<uint8_t> frame = with_frame_time(document);
    EXPECT_EQ(fuzz::run_frame_input(frame.data(), frame.size()), 0);
}

void run_both_targets(const std::vector<uint8_t>& document)
{
    EXPECT_EQ(fuzz::run_document_input(document.data(), document.size()), 0);
    run_frame_target(document);
}

// What the player would load from `document`, as text: empty when it does not load.
std::string loaded_outline(const std::vector<uint8_t>& document, const std::string& scratch)
{
    static ClassRegistryC* registry = [] {
        auto* r = new ClassRegistryC();
        register_all_classes(*r);
        return r;
    }();
    test::write_bytes(scratch, document);
    Document loaded(*registry, [](std::string_view, std::string_view) {});
    if (loaded.load(scratch) != 0) return {};
    return document_json(loaded).dump();
}

const char* edit_name(test::ChunkEdit edit)
{
    switch (edit) {
    case test::ChunkEdit::kDuplicate: return "twice";
    case test::ChunkEdit::kDelete: return "missing";
    case test::ChunkEdit::kSwapWithNext: return "swapped";
    }
    return "?";
}

// The ids of the chunks above `site`, then the chunk as stored.
std::vector<uint8_t> chunk_signature(const test::EditableDocument& document, const test::ChunkSite& site)
{
    std::vector<uint8_t> signature;
    const std::vector<test::EditableChunk>* list = &document.chunks;
    for (size_t index : site.parents) {
        const uint32_t id = (*list)[index].id;
        signature.insert(signature.end(), reinterpret_cast<const uint8_t*>(&id),
                         reinterpret_cast<const uint8_t*>(&id) + sizeof id);
        list = &(*list)[index].children;
    }
    test::EditableDocument alone;
    alone.chunks.push_back((*list)[site.index]);
    const std::vector<uint8_t> bytes = test::write_document(alone);
    signature.insert(signature.end(), bytes.begin(), bytes.end());
    return signature;
}

// A seed and which share of its chunks to edit: the largest seed is edited in several tests,
// which run side by side.
struct Seed {
    const char* file;
    size_t share = 0;
    size_t shares = 1;
};

class ChunkEditTest : public ::testing::TestWithParam<Seed> {};

TEST_P(ChunkEditTest, EveryChunkTwiceMissingOrSwappedLoadsAndDraws)
{
    const std::string path = fs::path(LUMIVERA_FUZZ_CORPUS) / "document" / GetParam().file;
    const std::vector<uint8_t> bytes = test::read_bytes(path);
    test::EditableDocument original;
    ASSERT_TRUE(test::edit_document(bytes, original)) << path;
    const std::vector<test::ChunkSite> sites = test::chunk_sites(original);
    ASSERT_GT(sites.size(), 3u);

    // A chunk that repeats one already edited, with the same bytes under the same kinds of
    // parent (the same parameter in two effects, say), is edited once.
    std::set<std::vector<uint8_t>> edited_chunks;
    // Edits that give a document already tried (a swap of two equal chunks) are run once. Many
    // edits load the same objects (a repeated key, two groups in the other order): the frame is
    // drawn once for each set of loaded objects, and not at all when the player refuses the
    // document, since drawing takes far longer than loading.
    std::set<std::vector<uint8_t>> tried;
    std::set<std::string> drawn;
    const test::TempDir folder;
    for (size_t i = GetParam().share; i < sites.size(); i += GetParam().shares) {
        const test::ChunkSite& site = sites[i];
        if (!edited_chunks.insert(chunk_signature(original, site)).second) continue;
        for (test::ChunkEdit edit :
             {test::ChunkEdit::kDuplicate, test::ChunkEdit::kDelete, test::ChunkEdit::kSwapWithNext}) {
            test::EditableDocument edited = original;
            if (!test::apply_edit(edited, site, edit)) continue;
            const std::vector<uint8_t> document = test::write_document(edited);
            if (!tried.insert(document).second) continue;
            SCOPED_TRACE(std::string(edit_name(edit)) + ": chunk " + std::to_string(site.index) + " at depth " +
                         std::to_string(site.parents.size()));
            EXPECT_EQ(fuzz::run_document_input(document.data(), document.size()), 0);
            const std::string outline = loaded_outline(document, folder.file("edited.dmo"));
            if (!outline.empty() && drawn.insert(outline).second) run_frame_target(document);
            if (HasFailure()) return;
        }
    }
    EXPECT_GT(tried.size(), edited_chunks.size());
    std::printf("%zu chunks, %zu edited, %zu edited documents, %zu drawn\n", sites.size(), edited_chunks.size(),
                tried.size(), drawn.size());
}

// cycle: nested scenes, rendered pictures, a textured 3D scene and a spline, referring to each
// other; scene3d: a 3D scene with every kind of node; parameters and pictures: every parameter
// and picture kind, through the fuzz classes.
INSTANTIATE_TEST_SUITE_P(Seeds, ChunkEditTest,
                         ::testing::Values(Seed{"cycle.dmo", 0, 4}, Seed{"cycle.dmo", 1, 4}, Seed{"cycle.dmo", 2, 4},
                                           Seed{"cycle.dmo", 3, 4}, Seed{"scene3d.dmo"}, Seed{"parameters.dmo"},
                                           Seed{"pictures.dmo"}),
                         [](const auto& info) {
                             return fs::path(info.param.file).stem().string() + std::to_string(info.param.share);
                         });

// A 3D scene entry (file 0) whose texture is file `texture_file`, saved as a document.
std::vector<uint8_t> textured_scene_document(const test::TempDir& folder, int texture_file)
{
    ClassRegistryC registry;
    register_all_classes(registry);
    Document document(registry, [](std::string_view, std::string_view) {});
    auto* model = new AseImporterC();
    model->set_file_name("square");
    FileHandleC* model_file = document.get_file_list().add_file(model, nullptr);
    auto* picture = new SceneToImageC();
    picture->set_file_name("picture");
    FileHandleC* picture_file = document.get_file_list().add_file(picture, nullptr);
    EXPECT_TRUE(test::cycle_detail::load_textured_square(*model, texture_file == 0 ? model_file : picture_file,
                                                         folder.file("scratch.dmo")));
    CompositionC& main = document.get_composition();
    main.set_size(64, 48);
    main.set_length(2048);
    LayerC& layer = test::cycle_detail::layer_of(main);
    test::cycle_detail::effect_of<SimpleEngineEffectC>(layer, model_file);
    document.get_device_context().add(new GlDeviceDriver());
    const std::string path = folder.file("scene.dmo");
    EXPECT_EQ(document.save(path), 0);
    return test::read_bytes(path);
}

// A 3D scene entry holding a second scene chunk used to free the first scene while its texture
// slot still waited for the document's file entries.
TEST(ChunkEdit, SecondSceneChunkIsSkippedAndTheFirstSceneKept)
{
    const test::TempDir folder;
    test::EditableDocument document;
    ASSERT_TRUE(test::edit_document(textured_scene_document(folder, 1), document));
    bool duplicated = false;
    for (const test::ChunkSite& site : test::chunk_sites(document)) {
        const auto& chunk = (*test::sibling_list(document, site))[site.index];
        if (chunk.id == AseImporterC::kSceneChunk && site.parents.size() == 1)
            duplicated = test::apply_edit(document, site, test::ChunkEdit::kDuplicate);
        if (duplicated) break;
    }
    ASSERT_TRUE(duplicated);
    const std::vector<uint8_t> bytes = test::write_document(document);
    const std::string path = folder.file("twice.dmo");
    test::write_bytes(path, bytes);

    ClassRegistryC registry;
    register_all_classes(registry);
    Document loaded(registry, [](std::string_view, std::string_view) {});
    ASSERT_EQ(loaded.load(path), 0) << loaded.get_failure_report();
    auto* model = dynamic_cast<AseImporterC*>(loaded.get_file_list().get_file(0)->get_importable());
    ASSERT_TRUE(model && model->get_scene());
    EXPECT_EQ(model->get_referenced_file(0), loaded.get_file_list().get_file(1));
    run_both_targets(bytes);
}

// Each repeated device would open a GL context of its own; a document keeps the first of each class.
TEST(ChunkEdit, RepeatedDevicesLoadOnce)
{
    const test::TempDir folder;
    const std::vector<uint8_t> seed = test::read_bytes(fs::path(LUMIVERA_FUZZ_CORPUS) / "document" / "scene3d.dmo");
    test::EditableDocument document;
    ASSERT_TRUE(test::edit_document(seed, document));
    const auto device =
        std::find_if(document.chunks.begin(), document.chunks.end(),
                     [](const test::EditableChunk& chunk) { return chunk.id == Document::kDeviceChunk; });
    ASSERT_NE(device, document.chunks.end());
    const test::EditableChunk copy = *device;
    document.chunks.insert(device, 500, copy);
    const std::string path = folder.file("devices.dmo");
    test::write_bytes(path, test::write_document(document));

    ClassRegistryC registry;
    register_all_classes(registry);
    Document loaded(registry, [](std::string_view, std::string_view) {});
    ASSERT_EQ(loaded.load(path), 0) << loaded.get_failure_report();
    const DeviceContextC& devices = loaded.get_device_context();
    EXPECT_EQ(devices.get_count(), 2);  // the GL device driver and the audio spectrum
    run_both_targets(test::read_bytes(path));
}

// A scene textured with its own entry used to update itself until the stack ran out.
TEST(ChunkEdit, SceneTexturedWithItselfDraws)
{
    const test::TempDir folder;
    run_both_targets(textured_scene_document(folder, 0));
}

}  // namespace
}  // namespace lumivera
