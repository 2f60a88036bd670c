#pragma once

#include "core/class_ids.h"
#include "timeline/importable.h"

#include <cstdint>

namespace lumivera {

struct BBox2C;
class DeviceDriverC;

// Bind flags of bind_texture: one wrap bit and one filter bit.
namespace texture_bind {
inline constexpr uint32_t kRepeat = 0x08;
inline constexpr uint32_t kClamp = 0x10;
inline constexpr uint32_t kBilinear = 0x20;
inline constexpr uint32_t kNearest = 0x40;
}  // namespace texture_bind

// An importable that effects can show as a texture: decoded pictures and the render-to-picture
// sources. Anything answering this category can stand in for a picture.
class PictureImportableC : public ImportableC {
public:
    ClassId get_super_class_id() const override { return super_class::kPictureImportable; }

    // Size in layout units.
    virtual float get_width() const = 0;
    virtual float get_height() const = 0;
    // Sizes in pixels; 0 when there is no pixel data.
    virtual int get_pixel_width() const = 0;
    virtual int get_pixel_height() const = 0;
    virtual int get_data_width() const = 0;
    // The part of the texture that holds the picture.
    virtual const BBox2C& get_info() const = 0;
    virtual int get_bits_per_pixel() const = 0;
    // The pixel data, or null when there is none (for instance after the upload).
    virtual const uint8_t* get_pixels() const = 0;
    // Makes the picture the current GL_TEXTURE_2D texture, uploading it first if needed, with
    // the wrap and filter modes of `flags`. `device` is the graphics device driver.
    virtual void bind_texture(DeviceDriverC* device, int32_t time, uint32_t flags) = 0;
};

}  // namespace lumivera
