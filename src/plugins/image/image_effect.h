#pragma once

#include "core/class_descriptor.h"
#include "params/layout_effect.h"
#include "math/bbox2.h"
#include "math/matrix2.h"
#include "math/vector2.h"

#include <array>
#include <cstdint>

namespace lumivera {

class ParameterGroupC;

// The "Image" effect: one picture as a textured quad placed by position, pivot, rotation and
// scale, with texture scale and offset, wrap and filter choices, a colour and opacity, an
// opacity pulse from one band of the audio spectrum, random jitter, and a periodic zoom that
// also steps through the pictures of a sequence. Without a picture it draws a flat 50 x 50
// square in its colour.
class ImageEffectC : public LayoutEffectC {
public:
    static constexpr ClassId kClassId = class_ids::kImageEffect;
    static constexpr const char* kClassName = "Image";
    // Older documents kept the base data under 0x1000 and the groups as lists of parameter chunks
    // (0x3000 and 0x4000).
    static constexpr LayoutChunks kChunks{0x10, 0x20, 0x30};

    // Positions of the parameters in their groups (also their ids).
    enum TransformParameter { kPosition = 0, kPivot = 1, kRotation = 2, kScale = 3 };
    enum AttributeParameter {
        kImage = 0,
        kTextureScale = 1,
        kOffset = 2,
        kWrap = 3,
        kResample = 4,
        kColor = 5,
        kOpacity = 6,
        kBlend = 7,
        kMask = 8,
        kBand = 9,
        kBandAmount = 10,
        kJitter = 11,
        kScaleJitter = 12,
        kZoomSpeed = 13,
    };
    enum Blend { kBlendNormal = 0 };

    ImageEffectC();

    static const ClassDescriptorC& descriptor();

    ObjectC* create() override;
    int notify_changed(EditableObjectC* changed = nullptr, uint32_t detail = 0) override;
    int save(ChunkWriterC& writer) override;
    int load(ChunkReaderC& reader) override;

    ClassId get_class_id() const override { return kClassId; }
    const char* get_class_name() const override { return kClassName; }
    void set_main_file(FileHandleC* file, int32_t time) override;
    ParameterC* get_default_parameter(int aspect) override;
    void render(int32_t time) override;

    // The texture coordinates of the quad as last drawn.
    const std::array<Vector2C, 4>& get_texture_coordinates() const { return texture_coordinates_; }
    // The bind flags and the colour (alpha times opacity) of the last render that reached the
    // device.
    uint32_t get_last_bind_flags() const { return last_bind_flags_; }
    const std::array<float, 4>& get_last_color() const { return last_color_; }

private:
    // Reads the groups of the older layout.
    int load_old_transform(ChunkReaderC& reader);
    int load_old_attributes(ChunkReaderC& reader);
    // The next number of the jitter generator, 0 to 32767.
    int next_random();
    // Maps the picture's coordinates (0 to 1) into `used`, the part of the texture it fills.
    void map_to_used_part(const BBox2C& used);

    std::array<Vector2C, 4> texture_coordinates_{};
    uint32_t last_bind_flags_ = 0;
    std::array<float, 4> last_color_{};
    // Each effect jitters with its own sequence, so a render does not depend on other effects.
    uint32_t random_state_ = 1;
};

}  // namespace lumivera
