/*
 * Renders the composition of a "Scene" file into a render buffer and shows that buffer as a
 * picture. Setting either file, set_flags, initialise and restore all run prepare_buffer and reset
 * last_time_ to kNotRendered. prepare_buffer sizes the object's own buffer, or releases it when a
 * shared-buffer file is set. update draws only when the time differs from the last one, and render
 * swaps the viewport to the nested picture, clears, draws the layers and puts everything back. An
 * object with an owner neither creates nor releases a buffer, since it shares buffer_ with that
 * owner.
 */
#include "plugins/scene/scene_to_image.h"

#include "core/render_buffer.h"
#include "core/result.h"
#include "docfile/chunk_reader.h"
#include "docfile/chunk_writer.h"
#include "gldevice/offscreen_pass.h"
#include "plugins/scene/nested_render.h"
#include "plugins/scene/scene.h"
#include "plugins/scene/shared_buffer.h"
#include "timeline/composition.h"
#include "timeline/device_lookup.h"
#include "timeline/file_handle.h"
#include "timeline/layer_traversal.h"

#include "render/fixed_function.h"

#include <cstdio>
#include <new>

namespace lumivera {

namespace {

constexpr int kNoSurfaceState = 1;
// The flags for the clear that begins each render: colour, depth and stencil, plus one further bit
// passed as it stands.
constexpr uint32_t kClearAll =
    DeviceDriverC::kClearColor | DeviceDriverC::kClearDepth | DeviceDriverC::kClearStencil | 8;

// Null when there is no file, when the file's importable is not a SceneC, or when the scene has no
// composition; each size and length query below then falls back to 0.
const CompositionC* composition_of(const FileHandleC* file)
{
    auto* scene = file ? dynamic_cast<SceneC*>(file->get_importable()) : nullptr;
    return scene ? scene->get_composition() : nullptr;
}

// -1 marks "no file"; load skips the patch for a stored -1.
int32_t index_of(const FileHandleC* file)
{
    return file ? file->get_index() : -1;
}

}  // namespace

const ClassDescriptorC& SceneToImageC::descriptor()
{
    static const SimpleClassDescriptor<SceneToImageC> instance({
        .kind = ClassDescriptorC::kPictureSource,
        .class_id = kClassId,
        .super_class_id = super_class::kPictureImportable,
        .name = "Scene to Image",
        .description = "Scene to Image",
        .help_file = "help://scene_to_image.html",
    });
    return instance;
}

SceneToImageC::~SceneToImageC()
{
    if (!get_owner()) release_buffer();
}

ObjectC* SceneToImageC::create()
{
    return new (std::nothrow) SceneToImageC();
}

// After the base flags change, the buffer is prepared again and the next update is forced to draw.
void SceneToImageC::set_flags(uint32_t flags)
{
    PictureImportableC::set_flags(flags);
    prepare_buffer();
    last_time_ = kNotRendered;
}

// Only the references and the name are copied; buffer_ and last_time_ stay this object's own.
void SceneToImageC::copy(EditableObjectC* other)
{
    auto* source = dynamic_cast<SceneToImageC*>(other);
    if (!source || source == this) return;
    scene_file_ = source->scene_file_;
    shared_file_ = source->shared_file_;
    name_ = source->name_;
}

void SceneToImageC::restore(EditableObjectC* other)
{
    auto* source = dynamic_cast<SceneToImageC*>(other);
    if (!source || source == this) return;
    scene_file_ = source->scene_file_;
    shared_file_ = source->shared_file_;
    name_ = source->name_;
    // The buffer is shared with the other object, never owned twice.
    if (!get_owner() && buffer_ && buffer_ != source->buffer_) buffer_->release();
    // The source's buffer is adopted. An object with an owner stops here, while the others resize
    // the adopted buffer for the scene it now shows.
    buffer_ = source->buffer_;
    if (get_owner()) return;
    prepare_buffer();
    last_time_ = kNotRendered;
}

int SceneToImageC::notify_changed(EditableObjectC* changed, uint32_t detail)
{
    (void)detail;
    // Only file-handle changes matter, and the return is 0 in every case. A change of the shared
    // file also runs prepare_buffer, which releases the own buffer while a shared file is set.
    if (!changed || changed->get_base_class_id() != base_class::kFileHandle) return 0;
    if (changed == scene_file_) last_time_ = kNotRendered;
    if (changed == shared_file_) {
        prepare_buffer();
        last_time_ = kNotRendered;
    }
    return 0;
}

int SceneToImageC::save(ChunkWriterC& writer)
{
    // Chunk version 2 stores the name cut to kMaxNameLength, then the scene index, then the
    // shared-buffer index, each -1 when unset.
    writer.begin_chunk(kSettingsChunk, 2);
    writer.write_string_cut(name_, kMaxNameLength);
    writer.write_value(index_of(scene_file_));
    writer.write_value(index_of(shared_file_));
    writer.end_chunk();
    return writer.get_error();
}

int SceneToImageC::load(ChunkReaderC& reader)
{
    return for_each_chunk(reader, [&](uint32_t id, uint32_t version) -> int {
        // Other chunks and versions are skipped with kOk; a version-1 chunk has no shared index,
        // so shared_index stays -1.
        if (id != kSettingsChunk || (version != 1 && version != 2)) return kOk;
        int32_t scene_index = -1;
        int32_t shared_index = -1;
        int r = reader.read_string(name_, kNameBufferSize);
        if (r == kOk) r = reader.read_value(scene_index);
        if (r == kOk && version == 2) r = reader.read_value(shared_index);
        if (r != kOk) return r;
        // The reader gets the address of each file member together with its stored index.
        if (scene_index != -1) reader.add_file_handle_patch(&scene_file_, scene_index);
        if (shared_index != -1) reader.add_file_handle_patch(&shared_file_, shared_index);
        return kOk;
    });
}

bool SceneToImageC::create_new(DemoInterfaceC* demo)
{
    // This calls the base initialise directly with reason 0, so no buffer is prepared here.
    ImportableC::initialise(0, demo);
    name_ = "Scene to Image";
    return true;
}

void SceneToImageC::initialise(int reason, DemoInterfaceC* demo)
{
    ImportableC::initialise(reason, demo);
    if (reason != 1) return;
    prepare_buffer();
    last_time_ = kNotRendered;
}

FileHandleC* SceneToImageC::get_referenced_file(int index) const
{
    if (index == 0) return scene_file_;
    if (index == 1) return shared_file_;
    return nullptr;
}

const char* SceneToImageC::get_info_text() const
{
    // One static buffer serves every instance, so the returned text holds only until the next
    // call, e.g. "640 x 480".
    static char text[256];
    if (const CompositionC* nested = composition_of(scene_file_))
        std::snprintf(text, sizeof text, "%d x %d", int(nested->get_width()), int(nested->get_height()));
    return text;
}

int32_t SceneToImageC::get_duration() const
{
    const CompositionC* nested = composition_of(scene_file_);
    return nested ? nested->get_length() : 0;
}

float SceneToImageC::get_end_time() const
{
    const CompositionC* nested = composition_of(scene_file_);
    // The product is taken in 64 bits before the integer division by 256. A length of 512 at 3
    // steps per division gives 1536 / 256 = 6.0.
    return nested ? float(int64_t(nested->get_length()) * nested->get_steps_per_division() / 256) : 0.0f;
}

float SceneToImageC::get_width() const
{
    const CompositionC* nested = composition_of(scene_file_);
    return nested ? float(nested->get_width()) : 0.0f;
}

float SceneToImageC::get_height() const
{
    const CompositionC* nested = composition_of(scene_file_);
    return nested ? float(nested->get_height()) : 0.0f;
}

void SceneToImageC::bind_texture(DeviceDriverC* device, int32_t time, uint32_t flags)
{
    if (RenderBufferC* buffer = get_target_buffer()) buffer->bind_texture(device, time, flags);
}

void SceneToImageC::set_scene_file(FileHandleC* file)
{
    scene_file_ = file;
    prepare_buffer();
    last_time_ = kNotRendered;
}

void SceneToImageC::set_shared_buffer_file(FileHandleC* file)
{
    shared_file_ = file;
    prepare_buffer();
    last_time_ = kNotRendered;
}

// When a shared file is set but its importable is not a SharedBufferC, this returns null rather
// than the own buffer.
RenderBufferC* SceneToImageC::get_target_buffer() const
{
    if (!shared_file_) return buffer_;
    auto* shared = dynamic_cast<SharedBufferC*>(shared_file_->get_importable());
    return shared ? shared->get_render_buffer() : nullptr;
}

void SceneToImageC::prepare_buffer()
{
    if (get_owner() || !get_demo_interface()) return;
    if (shared_file_) {
        release_buffer();
        return;
    }
    const CompositionC* nested = composition_of(scene_file_);
    if (!nested) return;
    // Both sides are rounded with nearest_power_of_two; a buffer whose viewport already has these
    // sizes is left untouched.
    const int32_t width = nearest_power_of_two(nested->get_width());
    const int32_t height = nearest_power_of_two(nested->get_height());
    if (buffer_) {
        const ViewportC* viewport = dynamic_cast<ViewportC*>(buffer_->query_interface(super_class::kViewport));
        if (!viewport) return;
        if (viewport->get_width() == width && viewport->get_height() == height) return;
    } else {
        auto* device = graphics_device(get_demo_interface());
        if (!device) return;
        buffer_ = device->create_render_buffer();
        if (!buffer_) return;
    }
    // A failed resize releases the buffer, so buffer_ is either sized for the scene or null.
    if (buffer_->notify_resize(2, width, height))
        texture_rect_ = buffer_->get_rect();
    else
        release_buffer();
}

void SceneToImageC::release_buffer()
{
    if (buffer_) buffer_->release();
    buffer_ = nullptr;
}

void SceneToImageC::update(int32_t time)
{
    if (!get_demo_interface() || time == last_time_) return;
    // last_time_ is recorded before drawing, so a render that bails out is not retried at the same
    // time.
    last_time_ = time;
    render(time);
}

void SceneToImageC::render(int32_t time)
{
    const CompositionC* nested = composition_of(scene_file_);
    if (!nested) return;
    RenderBufferC* buffer = buffer_;
    if (shared_file_) {
        auto* shared = dynamic_cast<SharedBufferC*>(shared_file_->get_importable());
        if (!shared) return;
        // The shared buffer is updated before its buffer is taken.
        shared->update(time);
        buffer = shared->get_render_buffer();
    }
    if (!buffer) return;
    auto* device = graphics_device(get_demo_interface());
    if (!device) return;
    // An empty picture or a length of 0 or less gives nothing to draw; nesting is bounded.
    const float width = float(nested->get_width());
    const float height = float(nested->get_height());
    const std::optional<int32_t> nested_time = wrap_nested_time(time, nested->get_length());
    if (!(width > 0.0f) || !(height > 0.0f) || !nested_time) return;
    const NestedRenderLevel level;
    // A level beyond the nesting bound draws nothing; the level object lives until render returns.
    if (!level.admitted()) return;
    // Each level pushes the projection and model-view stacks once more (push_state below); a
    // driver may hold as few as two projection matrices, and a level without room draws nothing.
    const FixedFunction& gl = FixedFunction::current();
    if (!gl.can_push(gl::kProjection) || !gl.can_push(gl::kModelview)) return;

    // The pass is held until render returns, the early returns below included.
    const OffscreenPass pass(*device, *buffer);
    if (buffer->get_state() == kNoSurfaceState) return;
    ViewportC* viewport = viewport_of(device);
    if (!viewport || viewport->get_width() <= 0 || viewport->get_height() <= 0) return;

    const BBox2C visible = viewport->get_visible_rect();
    const BBox2C layout = viewport->get_layout();
    const float pixel_aspect = viewport->get_pixel_aspect();
    device->begin_draw();
    const BBox2C picture({0.0f, 0.0f}, {width, height});
    viewport->set_visible_rect(picture);
    viewport->set_layout(picture);
    // The nested picture's aspect ratio over the viewport's. A 640 x 480 scene in a 512 x 512
    // buffer gives 0.75 / 1 = 0.75.
    viewport->set_pixel_aspect((height / width) / (float(viewport->get_height()) / float(viewport->get_width())));
    const float* background = nested->get_background_colour();
    // The background colour is four floats, red, green, blue and alpha.
    ColorC colour(background[0], background[1], background[2]);
    colour.a = background[3];
    device->clear(kClearAll, colour, 1.0f, 0);
    // State is pushed after the clear and popped only after the viewport's rectangles and aspect
    // are restored.
    device->push_state();
    render_layers(*nested, *nested_time);
    viewport->set_visible_rect(visible);
    viewport->set_layout(layout);
    viewport->set_pixel_aspect(pixel_aspect);
    device->pop_state();
    device->end_draw();
    device->present();
    // Counts only draws that reached the end.
    ++render_count_;
}

}  // namespace lumivera
