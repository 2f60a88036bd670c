#pragma once

#include "core/class_descriptor.h"
#include "math/bbox2.h"
#include "timeline/picture_importable.h"

#include <cstdint>
#include <limits>
#include <string>

namespace lumivera {

class RenderBufferC;

// "Scene to Image": renders a "Scene" into a render buffer, at most once per distinct time, and
// shows that buffer as a picture. The buffer is its own, sized to the powers of two nearest to
// the nested picture, or the one a "Shared Buffer" file lends.
class SceneToImageC : public PictureImportableC {
public:
    static constexpr ClassId kClassId = class_ids::kSceneToImage;
    static constexpr const char* kClassName = "Scene to Image";
    // Name and scene file index; version 2 adds the shared-buffer file index.
    static constexpr uint32_t kSettingsChunk = 0x1000;
    static constexpr int32_t kNotRendered = std::numeric_limits<int32_t>::max();

    SceneToImageC() = default;
    // Releases its own buffer, unless this is a restore copy; a lent buffer is never released.
    ~SceneToImageC() override;

    static const ClassDescriptorC& descriptor();

    ObjectC* create() override;
    void set_flags(uint32_t flags) override;
    void copy(EditableObjectC* other) override;
    void restore(EditableObjectC* other) override;
    // A change of either file forgets the last rendered time.
    int notify_changed(EditableObjectC* changed = nullptr, uint32_t detail = 0) override;
    int save(ChunkWriterC& writer) override;
    int load(ChunkReaderC& reader) override;

    const char* get_file_name() const override { return name_.c_str(); }
    void set_file_name(std::string_view name) override { name_ = std::string(name); }
    bool create_new(DemoInterfaceC* demo) override;
    bool reserved() override { return true; }
    void initialise(int reason, DemoInterfaceC* demo) override;
    int get_referenced_file_count() const override { return 2; }
    FileHandleC* get_referenced_file(int index) const override;
    ClassId get_class_id() const override { return kClassId; }
    const char* get_class_name() const override { return kClassName; }
    const char* get_info_text() const override;
    // Renders the scene at `time` unless that time was the last one rendered.
    void update(int32_t time) override;
    int32_t get_duration() const override;
    float get_start_time() const override { return 0.0f; }
    float get_end_time() const override;
    ClassId get_default_effect_class_id() const override { return class_ids::kImageEffect; }
    bool equals(const ImportableC* other) const override
    {
        (void)other;
        return false;
    }

    float get_width() const override;
    float get_height() const override;
    int get_pixel_width() const override { return 0; }
    int get_pixel_height() const override { return 0; }
    int get_data_width() const override { return 0; }
    const BBox2C& get_info() const override { return texture_rect_; }
    int get_bits_per_pixel() const override { return 0; }
    const uint8_t* get_pixels() const override { return nullptr; }
    // Binds the buffer's picture (a device is not needed: 3D meshes bind without one).
    void bind_texture(DeviceDriverC* device, int32_t time, uint32_t flags) override;

    FileHandleC* get_scene_file() const { return scene_file_; }
    FileHandleC* get_shared_buffer_file() const { return shared_file_; }
    void set_scene_file(FileHandleC* file);
    void set_shared_buffer_file(FileHandleC* file);
    RenderBufferC* get_own_buffer() const { return buffer_; }
    // The buffer drawn into: the shared one when a shared-buffer file is set, else the own.
    RenderBufferC* get_target_buffer() const;
    int32_t get_last_time() const { return last_time_; }
    // How many times the scene was drawn into the buffer.
    int get_render_count() const { return render_count_; }

private:
    void prepare_buffer();
    void release_buffer();
    void render(int32_t time);

    FileHandleC* scene_file_ = nullptr;
    FileHandleC* shared_file_ = nullptr;
    std::string name_;
    BBox2C texture_rect_;
    int32_t last_time_ = kNotRendered;
    RenderBufferC* buffer_ = nullptr;
    int render_count_ = 0;
};

}  // namespace lumivera
