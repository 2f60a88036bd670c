#pragma once

#include "core/class_descriptor.h"
#include "math/bbox2.h"
#include "plugins/image/picture_record.h"
#include "timeline/picture_importable.h"

#include <array>
#include <span>
#include <string>
#include <vector>

namespace lumivera {

// The "PNG Image" importable: one picture or a numbered sequence of pictures, stored in the
// document as LZO1X-compressed pixels and shown as GL textures with power-of-two sides. The
// textures are made by initialise (reason 1) or on the first bind; reason 2 drops them.
class PngImageC : public PictureImportableC {
public:
    static constexpr ClassId kClassId = class_ids::kPngImage;
    static constexpr const char* kClassName = "PNG Image";

    PngImageC() = default;
    ~PngImageC() override;

    static const ClassDescriptorC& descriptor();

    ObjectC* create() override;
    void copy(EditableObjectC* other) override;
    void restore(EditableObjectC* other) override;
    int save(ChunkWriterC& writer) override;
    int load(ChunkReaderC& reader) override;

    const char* get_file_name() const override { return file_name_.c_str(); }
    void set_file_name(std::string_view name) override { file_name_ = std::string(name); }
    bool import_file(const char* source) override;
    void initialise(int reason, DemoInterfaceC* demo) override;
    ClassId get_class_id() const override { return kClassId; }
    const char* get_class_name() const override { return kClassName; }
    const char* get_info_text() const override;
    void update(int32_t time) override { (void)time; }
    int32_t get_duration() const override { return -1; }
    float get_start_time() const override { return 0.0f; }
    float get_end_time() const override { return 0.0f; }
    ClassId get_default_effect_class_id() const override { return class_ids::kImageEffect; }

    float get_width() const override;
    float get_height() const override;
    int get_pixel_width() const override;
    int get_pixel_height() const override;
    int get_data_width() const override;
    const BBox2C& get_info() const override { return texture_bounds_; }
    int get_bits_per_pixel() const override;
    const uint8_t* get_pixels() const override;
    void bind_texture(DeviceDriverC* device, int32_t time, uint32_t flags) override;

    virtual int get_picture_count() const { return static_cast<int>(pictures_.size()); }
    // Selects picture index modulo the count (unsigned, as a sequence counter wraps).
    virtual void set_current_picture(int index);

    // For the builder and tools: the pictures as they are held.
    int get_current_picture() const { return current_; }
    const PictureRecord* get_picture(int index) const;
    // Appends a picture of width x height x bits/8 bytes, first stored row first (texture row
    // 0, shown at the bottom). Answers false when the sizes cannot be a picture.
    bool add_picture(int32_t width, int32_t height, int32_t bits_per_pixel, std::span<const uint8_t> pixels);
    // The pixels of picture `index` even after its upload (decoded from its stored block);
    // empty when there is no such picture, or when its block cannot be read again (`problem`,
    // when given, then says why).
    std::vector<uint8_t> decode_picture(int index, std::string* problem = nullptr) const;

private:
    // Deletes every texture and drops every pixel buffer; a texture that `keep` also holds
    // survives, since restore copies share textures with their original.
    void release_pictures(const std::vector<PictureRecord>* keep = nullptr);
    // Reads chunk 0x2000 (one record) or 0x3000 (a count and records).
    int load_pictures(ChunkReaderC& reader, bool counted);
    bool has_gl_device() const;

    std::vector<PictureRecord> pictures_;
    int32_t current_ = 0;
    BBox2C texture_bounds_{{0.0f, 0.0f}, {1.0f, 1.0f}};
    std::string file_name_;
    mutable std::array<char, 256> info_text_{};
};

}  // namespace lumivera
