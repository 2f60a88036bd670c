/*
 * Declares SharedBufferC, a picture source that owns one render buffer of a stored size and
 * exposes it through get_render_buffer to the sources that draw into it. The object itself draws
 * nothing: update ignores its time, and the picture is reachable only through bind_texture, with
 * no pixels on the CPU side. The size is saved and loaded with the name and applied to the buffer
 * by create_buffer.
 */
#pragma once

#include "core/class_descriptor.h"
#include "math/bbox2.h"
#include "timeline/picture_importable.h"

#include <string>

namespace lumivera {

class RenderBufferC;

// "Shared Buffer": one render buffer of a stored size, lent to any number of "Scene to Image"
// sources so that they draw into one texture, which effects then show as a picture.
class SharedBufferC : public PictureImportableC {
public:
    static constexpr ClassId kClassId = class_ids::kSharedBuffer;
    static constexpr const char* kClassName = "Shared Buffer";
    // Name, width and height.
    static constexpr uint32_t kSettingsChunk = 0x1000;

    SharedBufferC() = default;
    // Releases the buffer, unless this is a restore copy.
    ~SharedBufferC() override;

    static const ClassDescriptorC& descriptor();

    ObjectC* create() override;
    void set_flags(uint32_t flags) override;
    void copy(EditableObjectC* other) override;
    void restore(EditableObjectC* other) override;
    int save(ChunkWriterC& writer) override;
    int load(ChunkReaderC& reader) override;

    const char* get_file_name() const override { return name_.c_str(); }
    void set_file_name(std::string_view name) override { name_ = std::string(name); }
    bool create_new(DemoInterfaceC* demo) override;
    bool reserved() override { return true; }
    void initialise(int reason, DemoInterfaceC* demo) override;
    ClassId get_class_id() const override { return kClassId; }
    const char* get_class_name() const override { return kClassName; }
    const char* get_info_text() const override;
    void update(int32_t time) override { (void)time; }
    // -1 for the duration, and 0 for the start and end times, give the buffer no length of its
    // own.
    int32_t get_duration() const override { return -1; }
    float get_start_time() const override { return 0.0f; }
    float get_end_time() const override { return 0.0f; }
    ClassId get_default_effect_class_id() const override { return class_ids::kImageEffect; }
    bool equals(const ImportableC* other) const override
    {
        (void)other;
        return false;
    }

    // These report the stored size, not what the device made of it.
    float get_width() const override { return float(width_); }
    float get_height() const override { return float(height_); }
    // There are no CPU-side pixels; the picture is reachable only through bind_texture.
    int get_pixel_width() const override { return 0; }
    int get_pixel_height() const override { return 0; }
    int get_data_width() const override { return 0; }
    const BBox2C& get_info() const override { return texture_rect_; }
    int get_bits_per_pixel() const override { return 0; }
    const uint8_t* get_pixels() const override { return nullptr; }
    void bind_texture(DeviceDriverC* device, int32_t time, uint32_t flags) override;

    // Null while no buffer exists or after a failed resize.
    virtual RenderBufferC* get_render_buffer() const { return buffer_; }

    int32_t get_buffer_width() const { return width_; }
    int32_t get_buffer_height() const { return height_; }
    void set_size(int32_t width, int32_t height);

private:
    void create_buffer();
    void release_buffer();

    std::string name_;
    // Released by this object unless it has an owner, which shares the pointer.
    RenderBufferC* buffer_ = nullptr;
    // The rectangle the buffer reported after the last successful resize.
    BBox2C texture_rect_;
    int32_t width_ = 0;
    int32_t height_ = 0;
};

}  // namespace lumivera
