/*
 * Keeps one render buffer of the stored width_ by height_ for "Scene to Image" sources to draw
 * into, shown as a picture through bind_texture. create_buffer makes or resizes the buffer and
 * runs from set_flags, copy, restore and initialise with reason 1. An object with an owner shares
 * buffer_ and neither creates nor releases it. restore adopts the source's buffer and then tells
 * its own file handle of the change.
 */
#include "plugins/scene/shared_buffer.h"

#include "core/render_buffer.h"
#include "core/result.h"
#include "docfile/chunk_reader.h"
#include "docfile/chunk_writer.h"
#include "timeline/device_lookup.h"
#include "timeline/file_handle.h"

#include <cstdio>
#include <new>

namespace lumivera {

namespace {
}  // namespace

const ClassDescriptorC& SharedBufferC::descriptor()
{
    static const SimpleClassDescriptor<SharedBufferC> instance({
        .kind = ClassDescriptorC::kPictureSource,
        .class_id = kClassId,
        .super_class_id = super_class::kPictureImportable,
        .name = "Shared Buffer",
        .description = "Shared Buffer",
        .help_file = "help://shared_buffer.html",
    });
    return instance;
}

SharedBufferC::~SharedBufferC()
{
    if (!get_owner()) release_buffer();
}

ObjectC* SharedBufferC::create()
{
    return new (std::nothrow) SharedBufferC();
}

void SharedBufferC::set_flags(uint32_t flags)
{
    PictureImportableC::set_flags(flags);
    create_buffer();
}

void SharedBufferC::copy(EditableObjectC* other)
{
    auto* source = dynamic_cast<SharedBufferC*>(other);
    if (!source || source == this) return;
    name_ = source->name_;
    width_ = source->width_;
    height_ = source->height_;
    // Unlike Scene to Image, copy resizes this object's own buffer to the copied size.
    create_buffer();
}

void SharedBufferC::restore(EditableObjectC* other)
{
    auto* source = dynamic_cast<SharedBufferC*>(other);
    if (!source || source == this) return;
    name_ = source->name_;
    width_ = source->width_;
    height_ = source->height_;
    // The buffer is shared with the other object, never owned twice.
    if (!get_owner() && buffer_ && buffer_ != source->buffer_) buffer_->release();
    buffer_ = source->buffer_;
    if (get_owner()) return;
    create_buffer();
    // The handle is told of this object's change after the buffer is set up again.
    if (FileHandleC* handle = get_file_handle()) handle->notify_changed(this, 0);
}

int SharedBufferC::save(ChunkWriterC& writer)
{
    writer.begin_chunk(kSettingsChunk, 1);
    writer.write_string_cut(name_, kMaxNameLength);
    writer.write_value(width_);
    writer.write_value(height_);
    writer.end_chunk();
    return writer.get_error();
}

int SharedBufferC::load(ChunkReaderC& reader)
{
    return for_each_chunk(reader, [&](uint32_t id, uint32_t version) -> int {
        // Only version 1 is read. On a read error, the values read before it stay.
        if (id != kSettingsChunk || version != 1) return kOk;
        int r = reader.read_string(name_, kNameBufferSize);
        if (r == kOk) r = reader.read_value(width_);
        if (r == kOk) r = reader.read_value(height_);
        return r;
    });
}

bool SharedBufferC::create_new(DemoInterfaceC* demo)
{
    ImportableC::initialise(0, demo);
    name_ = "Shared Buffer";
    return true;
}

void SharedBufferC::initialise(int reason, DemoInterfaceC* demo)
{
    ImportableC::initialise(reason, demo);
    if (reason == 1) create_buffer();
}

// This only stores the size; the buffer keeps its old size until create_buffer next runs.
void SharedBufferC::set_size(int32_t width, int32_t height)
{
    width_ = width;
    height_ = height;
}

const char* SharedBufferC::get_info_text() const
{
    static char text[256];
    // The text is written only while a buffer exists, in one static buffer shared by every
    // instance.
    if (buffer_) std::snprintf(text, sizeof text, "%d x %d", int(width_), int(height_));
    return text;
}

void SharedBufferC::bind_texture(DeviceDriverC* device, int32_t time, uint32_t flags)
{
    if (buffer_) buffer_->bind_texture(device, time, flags);
}

void SharedBufferC::create_buffer()
{
    if (get_owner() || !get_demo_interface()) return;
    auto* device = graphics_device(get_demo_interface());
    if (!device) return;
    // An existing buffer is reused and resized to width_ by height_ rather than made again.
    if (!buffer_) buffer_ = device->create_render_buffer();
    if (!buffer_) return;
    // Sizes the device cannot make leave a buffer without a surface, which binds nothing.
    if (buffer_->notify_resize(2, width_, height_)) {
        texture_rect_ = buffer_->get_rect();
    } else {
        release_buffer();
    }
}

void SharedBufferC::release_buffer()
{
    if (buffer_) buffer_->release();
    buffer_ = nullptr;
}

}  // namespace lumivera
