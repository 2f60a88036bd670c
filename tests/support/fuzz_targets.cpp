#include "support/fuzz_targets.h"

#include "app/application.h"
#include "plugins/builtin_classes.h"
#include "app/frame_sink.h"
#include "app/schedule_clock.h"
#include "authoring/document_json.h"
#include "core/class_registry.h"
#include "docfile/chunk_writer.h"
#include "plugins/image/picture_record.h"
#include "plugins/image/picture_resample.h"
#include "plugins/scene3d/scene_format.h"
#include "plugins/scene3d/scene_model.h"
#include "plugins/spectrum/audio_spectrum.h"
#include "plugins/spline/spline_importer.h"
#include "plugins/spline/spline_ribbon.h"
#include "support/fuzz_classes.h"
#include "support/fuzz_input.h"
#include "support/gl_state.h"
#include "support/headless_gl.h"
#include "timeline/composition.h"
#include "timeline/document.h"
#include "timeline/time_context.h"
#include "timeline/time_key.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace lumivera::fuzz {

namespace {

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// What a save may legitimately drop: links are stored as positions that nothing resolves on
// load and a save writes only resolved links; a file parameter without a file (its stored index
// named no entry) writes neither its filters nor its time mapping; a key's transient mark (the
// editor's selection) is never stored; a controller without keys may go unsaved, settings and
// all. Everything else must read back the same.
nlohmann::json without_unsaved_fields(nlohmann::json j)
{
    if (j.is_object()) {
        if (j.contains("type") && j["type"] == "link") {
            j.erase("links");
            j.erase("at");
        }
        if (j.contains("type") && j["type"] == "file" && j.contains("file") && j["file"].is_null()) {
            for (const char* key : {"super_class_filter", "class_filter", "time_offset", "time_scale", "at"})
                j.erase(key);
        }
        if (j.contains("controller") && j["controller"].is_object() && j["controller"].contains("keys") &&
            j["controller"]["keys"].empty())
            j.erase("controller");
        if (j.contains("time") && j.contains("flags") && j["flags"].is_number_integer())
            j["flags"] = j["flags"].get<int32_t>() & ~key_flags::kTransientMark;
        for (auto& [key, value] : j.items()) value = without_unsaved_fields(std::move(value));
    } else if (j.is_array()) {
        for (auto& value : j) value = without_unsaved_fields(std::move(value));
    }
    return j;
}

}  // namespace

int run_document_input(const uint8_t* data, size_t size)
{
    static ClassRegistryC* registry = [] {
        auto* r = new ClassRegistryC();
        fuzz::register_fuzz_classes(*r);
        return r;
    }();
    static ScratchFile input(".dmo");
    static ScratchFile saved("-saved.dmo");
    if (!write_file(input.path(), {}, {data, size})) return 0;

    Document document(*registry, [](std::string_view, std::string_view) {});
    if (document.load(input.path()) != 0) return 0;

    // Every parameter at times around the edges of the timeline and of the tick range.
    const int32_t length = document.get_composition().get_length();
    const std::vector<int32_t> at = {INT32_MIN, -1, 0, 1, 255, length / 2, length, length + 1, INT32_MAX};
    const nlohmann::json outline = document_json(document, at);
    // The text form must stay printable whatever the document holds.
    (void)outline.dump();

    // What was loaded must survive a save: the saved document loads and reads back the same.
    if (document.save(saved.path()) != 0) return 0;
    Document reloaded(*registry, [](std::string_view, std::string_view) {});
    const int reload = reloaded.load(saved.path());
    if (reload != 0) {
        std::fprintf(stderr, "the saved document does not load (result %d):\n%s", reload,
                     reloaded.get_failure_report().c_str());
        std::abort();
    }
    // Compared as text: a NaN stored in the document reads back as NaN, which never equals itself.
    const std::string before = without_unsaved_fields(outline).dump();
    const std::string again = without_unsaved_fields(document_json(reloaded, at)).dump();
    if (again != before) {
        std::fprintf(stderr, "the saved document reads back differently:\nloaded: %s\nsaved:  %s\n", before.c_str(),
                     again.c_str());
        std::abort();
    }
    return 0;
}

namespace detail {

struct SceneOutline {
    int nodes, objects, textures, cameras, lights;
    int32_t fps, ticks_per_frame, first, last;
    bool second_pass;
    bool operator==(const SceneOutline&) const = default;
};

SceneOutline outline(const Scene3DC& scene)
{
    return {scene.get_node_count(),
            scene.get_object_count(),
            scene.get_texture_count(),
            int(scene.get_camera_nodes().size()),
            int(scene.get_light_nodes().size()),
            scene.frames_per_second,
            scene.ticks_per_frame,
            scene.first_frame,
            scene.last_frame,
            scene.needs_second_pass};
}

// Writes what `save` writes inside chunk `id` of a scratch file and opens a reader inside it.
template <typename Save>
bool save_and_reopen(const std::string& path, uint32_t id, uint32_t version, Save&& save, ChunkReaderC& reader)
{
    ChunkWriterC writer;
    if (writer.open(path.c_str(), kDocumentMagic) != kOk) return false;
    writer.begin_chunk(id, version);
    save(writer);
    writer.end_chunk();
    return writer.close() == kOk && open_first_chunk(reader, path);
}

}  // namespace detail

int run_scene3d_input(const uint8_t* data, size_t size)
{
    constexpr uint32_t kSceneChunk = 0x2000;
    static ScratchFile input(".l3d");
    static ScratchFile saved("-saved.l3d");
    InputTaker taker(data, size);
    const int32_t version = kOldestSceneVersion + taker.take<uint8_t>() % (kSceneVersion - kOldestSceneVersion + 1);
    if (!write_chunk_file(input.path(), kSceneChunk, uint32_t(version), taker.rest())) return 0;

    Scene3DC scene;
    {
        ChunkReaderC reader;
        if (!open_first_chunk(reader, input.path()) || read_scene(reader, scene, version) != kOk) return 0;
    }
    Scene3DC again;
    ChunkReaderC reader;
    if (!detail::save_and_reopen(
            saved.path(), kSceneChunk, uint32_t(kSceneVersion),
            [&](ChunkWriterC& writer) { write_scene(writer, scene); }, reader))
        return 0;
    if (read_scene(reader, again, kSceneVersion) != kOk) fail("a saved scene does not load");
    if (!(detail::outline(scene) == detail::outline(again))) fail("a saved scene reads back differently");
    return 0;
}

int run_spline_input(const uint8_t* data, size_t size)
{
    constexpr uint32_t kLevelChunk = 0x100;
    static ScratchFile input(".spline");
    static ScratchFile saved("-saved.spline");
    InputTaker taker(data, size);
    const auto head = taker.take<int32_t>();
    const auto style = taker.take<uint8_t>();
    if (!write_chunk_file(input.path(), kLevelChunk, 1, taker.rest())) return 0;

    SplineImporterC spline;
    {
        ChunkReaderC reader;
        if (!open_first_chunk(reader, input.path()) || !is_success(spline.load(reader))) return 0;
    }
    const auto knots = spline.get_knots();
    if (!knots.empty()) {
        (void)spline_point(knots, head);
        SplineRibbon ribbon;
        ribbon.build(knots, int64_t(head) - 40, head, 1 + style % SplineRibbon::kMaxStripes, (style & 0x80) != 0);
        // The last ring's indices point past the ribbon and are never drawn.
        const size_t vertices = ribbon.positions().size() / 3;
        if (ribbon.drawn_index_count() > ribbon.indices().size()) fail("a ribbon draws more indices than it has");
        for (uint16_t index : ribbon.indices().first(ribbon.drawn_index_count()))
            if (index >= vertices) fail("a drawn ribbon index points past its vertices");
    }

    SplineImporterC again;
    ChunkReaderC reader;
    if (!detail::save_and_reopen(
            saved.path(), kLevelChunk, 1, [&](ChunkWriterC& writer) { spline.save(writer); }, reader))
        return 0;
    if (!is_success(again.load(reader))) fail("a saved spline does not load");
    const auto after = again.get_knots();
    // Bitwise, so that stored NaNs compare as themselves.
    if (knots.size() != after.size() ||
        (!knots.empty() && std::memcmp(knots.data(), after.data(), knots.size_bytes()) != 0) ||
        std::string(spline.get_file_name()) != again.get_file_name())
        fail("a saved spline reads back differently");
    return 0;
}

int run_picture_input(const uint8_t* data, size_t size)
{
    constexpr uint32_t kPictureChunk = 0x3000;
    constexpr int kMaxTextureSize = 2048;  // a common GL_MAX_TEXTURE_SIZE
    static ScratchFile input(".picture");
    static ScratchFile saved("-saved.picture");
    if (!write_chunk_file(input.path(), kPictureChunk, 1, {data, size})) return 0;

    PictureRecord record;
    {
        ChunkReaderC reader;
        if (!open_first_chunk(reader, input.path()) ||
            read_picture_record(reader, record) == PictureReadResult::kFailed)
            return 0;
    }
    if (!record.pixels || record.pixels->size() != record.pixel_bytes())
        fail("a picture's pixels do not match its size");
    const int depth = record.bits_per_pixel / 8;
    if (depth == 1 || depth == 3 || depth == 4) {
        const TextureSize side = texture_size(record.width, record.height, kMaxTextureSize);
        if (side.width < 1 || side.height < 1 || side.width > kMaxTextureSize / 2 || side.height > kMaxTextureSize / 2)
            fail("a texture size out of range");
        std::vector<uint8_t> texture(size_t(side.width) * size_t(side.height) * size_t(depth));
        resample_bilinear(*record.pixels, record.width, record.height, texture, side.width, side.height, depth);
    }

    PictureRecord again;
    ChunkReaderC reader;
    if (!detail::save_and_reopen(
            saved.path(), kPictureChunk, 1, [&](ChunkWriterC& writer) { write_picture_record(writer, record); },
            reader))
        return 0;
    if (read_picture_record(reader, again) != PictureReadResult::kOk) fail("a saved picture does not read back");
    if (again.width != record.width || again.height != record.height || again.bits_per_pixel != record.bits_per_pixel ||
        *again.pixels != *record.pixels)
        fail("a saved picture reads back differently");
    return 0;
}

int run_spectrum_input(const uint8_t* data, size_t size)
{
    InputTaker taker(data, size);
    const auto band_count = taker.take<uint32_t>();
    const auto sample_rate = taker.take<uint32_t>();
    const auto tag = taker.take<uint8_t>();
    const auto rest = taker.rest();
    // Copied out, so that the floats are aligned and the sanitizer sees their exact extent.
    std::vector<float> samples(rest.size() / sizeof(float));
    if (!samples.empty()) std::memcpy(samples.data(), rest.data(), samples.size() * sizeof(float));

    AudioSpectrumC spectrum;
    const int answered = spectrum.analyse(band_count, samples.empty() ? nullptr : samples.data(),
                                          uint32_t(samples.size()), sample_rate, tag);
    if (answered != (tag != 0 ? 1 : 0)) fail("analyse answered the wrong value");
    if (spectrum.get_frame_count() < 0) fail("a negative frame count");
    // Bands hold a level for every frame.
    if (spectrum.get_frame_count() > 0)
        for (int i = 0; i < spectrum.get_band_count(); ++i)
            if (!spectrum.get_band_data(i)) fail("a band without levels");
    const TimeContextC tempo(120, 4, 4);
    for (int32_t time : {INT32_MIN, -1, 0, 1, 7, 1000, INT32_MAX}) {
        spectrum.update(time, &tempo);
        for (int i = -1; i <= spectrum.get_band_count(); ++i) {
            const float value = spectrum.get_band_value(i);
            if (!(value >= 0.0f && value <= 1.0f)) fail("a band value outside 0..1");
        }
    }
    return 0;
}

namespace detail {

// After each frame GL reports no error and its capabilities agree with the GL device's cache of
// them, which the device trusts from frame to frame. (The placement is set up afresh by every
// frame and every effect, so it is not compared here.)
class CheckedFrames final : public FrameSink {
public:
    bool take_frame(DeviceDriverC& device, size_t, int32_t) override
    {
        if (const uint32_t error = FixedFunction::current().take_error(); error != gl::kNoError) {
            std::fprintf(stderr, "GL error 0x%04x after a frame\n", error);
            std::abort();
        }
        auto* gl = dynamic_cast<GlDeviceDriver*>(&device);
        if (!gl) return true;
        const std::string changes =
            test::describe_changes(test::device_recorded_state(*gl), test::capture_gl_state(),
                                   {"GL_PROJECTION_MATRIX", "GL_MODELVIEW_MATRIX", "GL_SCISSOR_BOX"});
        if (!changes.empty()) {
            std::fprintf(stderr, "GL differs from the device's cache after a frame:\n%s\n", changes.c_str());
            std::abort();
        }
        return true;
    }
};

}  // namespace detail

int run_frame_input(const uint8_t* data, size_t size)
{
    static ScratchFile input("-frame.dmo");
    InputTaker taker(data, size);
    const auto time = taker.take<int32_t>();
    if (!write_file(input.path(), {}, taker.rest())) return 0;

    ApplicationC application;
    // As the entry point has it: the plug-ins first, then the application's own classes.
    register_builtin_classes(application.get_class_registry());
    application.init(nullptr);
    if (application.load(input.path()) != 0) return 0;
    application.set_display({DisplayOptions::kHeadless, 64, 48});
    ScheduleClock clock({time});
    detail::CheckedFrames frames;
    application.set_clock(&clock);
    application.set_frame_sink(&frames);
    application.run();
    return 0;
}

}  // namespace lumivera::fuzz
