#pragma once

#include "core/device_interface.h"
#include "core/class_ids.h"
#include "math/bbox2.h"
#include "math/vector2.h"

namespace lumivera {

// Maps layout units (the composition's picture coordinates) to a device's pixels, sets up the
// projection an effect asks for and confines drawing to the visible part of the layout.
class ViewportC : public DeviceInterfaceC {
public:
    ClassId get_super_class_id() const override { return super_class::kViewport; }

    // Off-axis perspective whose horizontal field of view (degrees) spans `rect`.
    virtual void set_perspective(const BBox2C& rect, float fov_degrees, float aspect, float z_near, float z_far) = 0;
    // Orthographic projection mapping rect.min.x to x_at_min, rect.max.x to x_at_max,
    // rect.max.y to y_at_max and rect.min.y to y_at_min, extended over the whole layout.
    virtual void set_ortho(const BBox2C& rect, float x_at_min, float x_at_max, float y_at_max, float y_at_min,
                           float z_near, float z_far) = 0;
    // Orthographic projection in pixels; the scissor still follows `rect`.
    virtual void set_pixel_ortho(const BBox2C& rect, float z_near, float z_far) = 0;
    virtual Vector2C pixel_to_layout(const Vector2C& point) const = 0;
    virtual Vector2C layout_to_pixel(const Vector2C& point) const = 0;
    virtual Vector2C pixel_delta_to_layout(const Vector2C& delta) const = 0;
    virtual Vector2C layout_delta_to_pixel(const Vector2C& delta) const = 0;
    virtual const BBox2C& get_layout() const = 0;
    virtual const BBox2C& get_visible_rect() const = 0;
    virtual int get_width() const = 0;
    virtual int get_height() const = 0;
    virtual float get_pixel_aspect() const = 0;
    virtual void set_pixel_aspect(float aspect) = 0;
    virtual void set_viewport(int x, int y, int width, int height) = 0;
    virtual void set_layout(const BBox2C& layout) = 0;
    virtual void set_visible_rect(const BBox2C& visible) = 0;
    // Re-issues the last projection and scissor (after the device made its surface current).
    virtual void apply() = 0;
};

}  // namespace lumivera
