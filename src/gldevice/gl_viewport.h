/*
 * Declares the GL device's viewport as a ViewportC. It stores the layout and visible rectangles,
 * the pixel origin and size, the pixel aspect, and a layout-per-pixel and pixels-per-unit scale
 * for each axis. It also records the last projection and scissor it set, which get_projection and
 * get_scissor read back. The three set_* projection calls share the one projection_ array, and
 * projection_kind_ tells which of them filled it. The device pointer is optional and is only held,
 * never deleted by this class.
 */
#pragma once

#include "core/viewport.h"
#include "core/class_ids.h"

#include <array>

namespace lumivera {

// A forward declaration is enough because the viewport only keeps a pointer to the device.
class DeviceDriverC;

// The GL device's viewport: layout-to-pixel scales, the three projections and the scissor
// that keeps drawing inside the visible part of the layout.
class GlViewport final : public ViewportC {
public:
    static constexpr ClassId kClassId = class_ids::kGlViewport;
    // Stored as a plain int in projection_kind_, so get_projection_kind returns these values as
    // int.
    enum ProjectionKind { kOrtho = 0, kPerspective = 1, kPixelOrtho = 2 };

    // `device` switches the scissor test through its capability cache; may be null.
    explicit GlViewport(DeviceDriverC* device = nullptr) : device_(device) {}

    ObjectC* create() override;
    ClassId get_class_id() const override { return kClassId; }
    const char* get_name() const override { return "Gl Viewport"; }

    void set_perspective(const BBox2C& rect, float fov_degrees, float aspect, float z_near, float z_far) override;
    // The y bounds come top first: y_at_max, then y_at_min.
    void set_ortho(const BBox2C& rect, float x_at_min, float x_at_max, float y_at_max, float y_at_min, float z_near,
                   float z_far) override;
    void set_pixel_ortho(const BBox2C& rect, float z_near, float z_far) override;
    Vector2C pixel_to_layout(const Vector2C& point) const override;
    Vector2C layout_to_pixel(const Vector2C& point) const override;
    Vector2C pixel_delta_to_layout(const Vector2C& delta) const override;
    Vector2C layout_delta_to_pixel(const Vector2C& delta) const override;
    const BBox2C& get_layout() const override { return layout_; }
    const BBox2C& get_visible_rect() const override { return visible_; }
    int get_width() const override { return width_; }
    int get_height() const override { return height_; }
    float get_pixel_aspect() const override { return pixel_aspect_; }
    void set_pixel_aspect(float aspect) override { pixel_aspect_ = aspect; }
    void set_viewport(int x, int y, int width, int height) override;
    void set_layout(const BBox2C& layout) override;
    void set_visible_rect(const BBox2C& visible) override { visible_ = visible; }
    void apply() override;

    // The last projection: left, right, bottom, top, near, far.
    const std::array<float, 6>& get_projection() const { return projection_; }
    // Returns kOrtho until a projection setter records another kind.
    int get_projection_kind() const { return projection_kind_; }
    // The last scissor rectangle: x, y, width, height in pixels.
    const std::array<int, 4>& get_scissor() const { return scissor_; }
    int get_x() const { return x_; }
    int get_y() const { return y_; }
    DeviceDriverC* get_device() const { return device_; }

private:
    void update_scales();
    void set_scissor(const BBox2C& rect);
    void enable_scissor_test();

    BBox2C layout_;
    BBox2C visible_;
    int width_ = 0;
    int height_ = 0;
    int x_ = 0;
    int y_ = 0;
    // Layout units per pixel on each axis; the pair below holds the opposite ratio, so both
    // conversion directions have a scale ready.
    float layout_per_pixel_x_ = 0.0f;
    float layout_per_pixel_y_ = 0.0f;
    float pixels_per_unit_x_ = 0.0f;
    float pixels_per_unit_y_ = 0.0f;
    // 1 means square pixels.
    float pixel_aspect_ = 1.0f;
    int projection_kind_ = kOrtho;
    // Before any scissor is set, this reads back as a 1 x 1 pixel box at the origin.
    std::array<int, 4> scissor_{0, 0, 1, 1};
    // Before any projection is set, this reads back as -1..1 on every axis.
    std::array<float, 6> projection_{-1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f};
    DeviceDriverC* device_ = nullptr;
};

}  // namespace lumivera
