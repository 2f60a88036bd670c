#include "plugins/scene3d/ase_importer.h"

#include "core/result.h"
#include "docfile/chunk_reader.h"
#include "docfile/chunk_writer.h"
#include "params/truncate.h"
#include "plugins/scene3d/scene_format.h"
#include "timeline/demo_interface.h"
#include "timeline/device_lookup.h"
#include "timeline/file_handle.h"
#include "timeline/picture_importable.h"
#include "timeline/time_context.h"

namespace lumivera {

const ClassDescriptorC& AseImporterC::descriptor()
{
    static const SimpleClassDescriptor<AseImporterC> instance({
        .kind = ClassDescriptorC::kImporter,
        .class_id = kClassId,
        .super_class_id = super_class::kGeometryImportable,
        .name = "",
        .description = "",
        .extension = "ASE",
        .required_device = class_ids::kGlDeviceDriver,
        .author = "",
        .rights_notice = "",
        .url = "",
    });
    return instance;
}

AseImporterC::~AseImporterC() = default;

ObjectC* AseImporterC::create()
{
    return new (std::nothrow) AseImporterC();
}

void AseImporterC::restore(EditableObjectC* other)
{
    if (auto* source = dynamic_cast<AseImporterC*>(other); source && source != this) file_name_ = source->file_name_;
}

int AseImporterC::save(ChunkWriterC& writer)
{
    writer.begin_chunk(kNameChunk, 1);
    writer.write_string_cut(file_name_, 255);
    writer.end_chunk();
    if (scene_) {
        writer.begin_chunk(kSceneChunk, uint32_t(kSceneVersion));
        write_scene(writer, *scene_);
        writer.end_chunk();
    }
    return writer.get_error();
}

int AseImporterC::load(ChunkReaderC& reader)
{
    scene_.reset();
    return for_each_chunk(reader, [&](uint32_t id, uint32_t version) -> int {
        if (id == kNameChunk) return reader.read_string(file_name_, 256);
        if (id != kSceneChunk) return kOk;
        // Formats this player does not know are skipped like any unknown chunk.
        if (version < uint32_t(kOldestSceneVersion) || version > uint32_t(kSceneVersion)) return kOk;
        // An entry holds one scene: the first one read stays and a second is skipped like an
        // unknown chunk. Replacing it would free texture slots the document still has to fill in
        // once every file entry is known.
        if (scene_) return kOk;
        // What was read before an error stays: the scene is drawn as far as it goes.
        scene_ = std::make_unique<Scene3DC>();
        return read_scene(reader, *scene_, int32_t(version));
    });
}

bool AseImporterC::import_file(const char* source)
{
    (void)source;
    scene_.reset();
    return true;
}

int AseImporterC::get_referenced_file_count() const
{
    return scene_ ? scene_->get_texture_count() : 0;
}

FileHandleC* AseImporterC::get_referenced_file(int index) const
{
    const SceneTextureC* texture = scene_ ? scene_->get_texture(index) : nullptr;
    return texture ? texture->file_handle : nullptr;
}

void AseImporterC::update(int32_t time)
{
    DemoInterfaceC* demo = get_demo_interface();
    // A texture may draw this scene again (a rendered picture of a composition showing it), which
    // updates it from inside its own update: as deep as scenes nest, and no deeper.
    if (!demo || update_depth_ >= kMaxUpdateDepth) return;
    const UpdateLevel level(update_depth_);
    // Textures first: a picture of a composition that shows this scene at another time evaluates
    // the scene there, and the nodes' matrices are shared. Evaluating last leaves them at `time`
    // for the draw that follows.
    for (int i = 0; i < get_referenced_file_count(); ++i) {
        FileHandleC* handle = get_referenced_file(i);
        // Only pictures are textures; a file reference to any other entry (this one included) is
        // not followed.
        if (auto* picture = handle ? dynamic_cast<PictureImportableC*>(handle->get_importable()) : nullptr)
            picture->update(time);
    }
    TimeContextC* time_context = demo->get_time_context();
    if (scene_ && time_context) {
        const double frames = time_context->from_ticks(double(time), double(scene_->frames_per_second));
        scene_->evaluate(float(frames) * float(scene_->ticks_per_frame));
    }
}

int32_t AseImporterC::get_duration() const
{
    DemoInterfaceC* demo = get_demo_interface();
    TimeContextC* time_context = demo ? demo->get_time_context() : nullptr;
    if (!scene_ || !time_context) return -1;
    // At a frame rate of 0 every time is the scene's first moment: a still, without a length.
    if (scene_->frames_per_second == 0) return -1;
    // Any stored frame range at any rate: lengths beyond the tick range saturate at its ends.
    const double frames = double(int64_t(scene_->last_frame) - int64_t(scene_->first_frame));
    return truncate_double_to_int32(time_context->to_ticks(frames, double(scene_->frames_per_second)));
}

float AseImporterC::get_start_time() const
{
    return scene_ ? float(scene_->first_frame) / float(scene_->frames_per_second) : -1.0f;
}

float AseImporterC::get_end_time() const
{
    return scene_ ? float(scene_->last_frame) / float(scene_->frames_per_second) : -1.0f;
}

void AseImporterC::device_changed(int reason)
{
    // Scenes keep nothing on the device: its changes leave them as they are.
    (void)reason;
}

}  // namespace lumivera
