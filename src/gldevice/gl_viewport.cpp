/*
 * Maps between a viewport's pixel rectangle and a layout rectangle in its own units, and loads GL
 * projections and scissor boxes from that mapping. set_viewport and set_layout each recompute the
 * four scale factors, so either may come first, and the conversions read only those factors.
 * set_ortho, set_pixel_ortho and set_perspective load the projection and the scissor box, store
 * the six projection bounds and the box, and record the kind. apply then reloads the same
 * projection and box without recomputing them. Scissor boxes are in pixels, offset by the
 * viewport's origin.
 */
#include "gldevice/gl_viewport.h"

#include "core/device_driver.h"

#include "render/fixed_function.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace lumivera {

namespace {

// Float to int by truncation, saturating where a conversion would overflow.
int truncate_to_int(float value)
{
    // NaN has no integer value. 2147483520 is the largest float below 2^31, so any float at or
    // above it would overflow and saturates to INT_MAX instead.
    if (std::isnan(value)) return 0;
    if (value >= 2147483520.0f) return 2147483647;
    // -2^31 is exactly representable; anything below it would overflow.
    if (value <= -2147483648.0f) return -2147483647 - 1;
    return static_cast<int>(value);
}

// GL ignores a projection with an empty extent and flags an error, leaving the identity loaded
// before it. Flat or hostile rectangles ask for such projections: they get the same identity,
// without the error.
bool usable_extent(float left, float right, float bottom, float top, float z_near, float z_far)
{
    return left != right && bottom != top && z_near != z_far;
}

void ortho(FixedFunction& gl, float left, float right, float bottom, float top, float z_near, float z_far)
{
    if (usable_extent(left, right, bottom, top, z_near, z_far)) gl.ortho(left, right, bottom, top, z_near, z_far);
}

void frustum(FixedFunction& gl, float left, float right, float bottom, float top, float z_near, float z_far)
{
    // A frustum needs both planes in front of the eye; otherwise the identity stays loaded.
    if (usable_extent(left, right, bottom, top, z_near, z_far) && z_near > 0.0f && z_far > 0.0f)
        gl.frustum(left, right, bottom, top, z_near, z_far);
}
}  // namespace

ObjectC* GlViewport::create()
{
    return new (std::nothrow) GlViewport(device_);
}

Vector2C GlViewport::pixel_to_layout(const Vector2C& point) const
{
    // With 640 pixels over a layout running from 0 to 320, layout_per_pixel_x_ is 0.5, so pixel
    // 100 maps to layout x 50.
    return {point.x * layout_per_pixel_x_ + layout_.min.x, point.y * layout_per_pixel_y_ + layout_.min.y};
}

Vector2C GlViewport::layout_to_pixel(const Vector2C& point) const
{
    return {(point.x - layout_.min.x) * pixels_per_unit_x_, (point.y - layout_.min.y) * pixels_per_unit_y_};
}

Vector2C GlViewport::pixel_delta_to_layout(const Vector2C& delta) const
{
    return {delta.x * layout_per_pixel_x_, delta.y * layout_per_pixel_y_};
}

Vector2C GlViewport::layout_delta_to_pixel(const Vector2C& delta) const
{
    return {delta.x * pixels_per_unit_x_, delta.y * pixels_per_unit_y_};
}

void GlViewport::set_viewport(int x, int y, int width, int height)
{
    x_ = x;
    y_ = y;
    width_ = width;
    height_ = height;
    update_scales();
}

void GlViewport::set_layout(const BBox2C& layout)
{
    layout_ = layout;
    update_scales();
}

void GlViewport::update_scales()
{
    float layout_width = layout_.max.x - layout_.min.x;
    float layout_height = layout_.max.y - layout_.min.y;
    // Under 2 pixels, or with a zero-width or zero-height layout, every factor is 0.
    // pixel_to_layout then returns the layout's min corner and layout_to_pixel returns 0, instead
    // of dividing by zero.
    if (width_ >= 2 && height_ >= 2 && std::fabs(layout_width) != 0.0f && std::fabs(layout_height) != 0.0f) {
        float pixel_width = static_cast<float>(width_);
        float pixel_height = static_cast<float>(height_);
        layout_per_pixel_x_ = layout_width / pixel_width;
        layout_per_pixel_y_ = layout_height / pixel_height;
        pixels_per_unit_x_ = pixel_width / layout_width;
        pixels_per_unit_y_ = pixel_height / layout_height;
    } else {
        layout_per_pixel_x_ = layout_per_pixel_y_ = 0.0f;
        pixels_per_unit_x_ = pixels_per_unit_y_ = 0.0f;
    }
}

void GlViewport::enable_scissor_test()
{
    // Without a device, the call goes straight to the current GL context.
    if (device_)
        device_->enable(gl::kScissorTest);
    else
        FixedFunction::current().enable(gl::kScissorTest);
}

void GlViewport::set_scissor(const BBox2C& rect)
{
    FixedFunction& gl = FixedFunction::current();
    // For example, with a layout from 0 to 320 over 640 pixels and x_ = 10, a clipped rectangle
    // starting at 25.3 gives 50.6, which rounds to 51, and the box starts at 61.
    BBox2C clipped = rect.clipped(visible_);
    Vector2C min = layout_to_pixel(clipped.min);
    Vector2C size = layout_delta_to_pixel({clipped.max.x - clipped.min.x, clipped.max.y - clipped.min.y});
    scissor_[0] = truncate_to_int(min.x + 0.5f) + x_;
    scissor_[1] = truncate_to_int(min.y + 0.5f) + y_;
    // A layout whose sides run backwards gives negative sizes, which GL rejects (and would
    // then keep the previous scissor): draw nothing instead.
    scissor_[2] = std::max(0, truncate_to_int(size.x + 0.5f));
    scissor_[3] = std::max(0, truncate_to_int(size.y + 0.5f));
    gl.scissor(scissor_[0], scissor_[1], scissor_[2], scissor_[3]);
    enable_scissor_test();
}

void GlViewport::set_ortho(const BBox2C& r, float a, float b, float c, float d, float z_near, float z_far)
{
    FixedFunction& gl = FixedFunction::current();
    // fx and fy turn layout units of r into the a..b and d..c ranges; each layout side is then
    // placed by how far it lies beyond r. With r and the layout both 0..100, a = 0 and b = 1, fx
    // is 0.01 and the bounds are 0 and 1.
    float fx = (b - a) / std::fabs(r.max.x - r.min.x);
    float fy = (c - d) / std::fabs(r.max.y - r.min.y);
    projection_[0] = (layout_.min.x - r.min.x) * fx + a;
    projection_[1] = (layout_.max.x - r.max.x) * fx + b;
    projection_[2] = (layout_.min.y - r.min.y) * fy + d;
    projection_[3] = (layout_.max.y - r.max.y) * fy + c;
    projection_[4] = z_near;
    projection_[5] = z_far;
    gl.matrix_mode(gl::kProjection);
    gl.load_identity();
    ortho(gl, projection_[0], projection_[1], projection_[2], projection_[3], projection_[4], projection_[5]);
    // The modelview is reset as well, so drawing after any projection change starts from the
    // identity.
    gl.matrix_mode(gl::kModelview);
    gl.load_identity();
    set_scissor(r);
    projection_kind_ = kOrtho;
}

void GlViewport::set_pixel_ortho(const BBox2C& r, float z_near, float z_far)
{
    FixedFunction& gl = FixedFunction::current();
    // r only sets the scissor here. Bounds 0 to 3 are not stored, because apply rebuilds them from
    // the current width_ and height_.
    projection_[4] = z_near;
    projection_[5] = z_far;
    gl.matrix_mode(gl::kProjection);
    gl.load_identity();
    ortho(gl, 0.0f, static_cast<float>(width_), 0.0f, static_cast<float>(height_), z_near, z_far);
    gl.matrix_mode(gl::kModelview);
    gl.load_identity();
    set_scissor(r);
    projection_kind_ = kPixelOrtho;
}

void GlViewport::set_perspective(const BBox2C& r, float fov, float aspect, float z_near, float z_far)
{
    FixedFunction& gl = FixedFunction::current();
    Vector2C c = layout_to_pixel({(r.min.x + r.max.x) * 0.5f, (r.min.y + r.max.y) * 0.5f});
    Vector2C s = layout_delta_to_pixel({r.max.x - r.min.x, r.max.y - r.min.y});
    float w = static_cast<float>(width_);
    float h = static_cast<float>(height_);
    float k = (h / w) * pixel_aspect_ * aspect;
    double t = std::tan(static_cast<double>(fov) * 0.5 * 3.14159265358979323846 / 180.0);
    // i is the half-width at the near plane, scaled so that r's pixel width s.x spans the field of
    // view. With fov 90, t is 1, and if r spans w - 1 pixels, i equals z_near.
    float i = static_cast<float>(static_cast<double>((w - 1.0f) / s.x * z_near) * t);
    float kk = i * k;
    // m and n shift the frustum so that r's centre c sits at the projection's centre. With c.x at
    // (w - 1) / 2, m is 0 and the frustum is symmetric.
    float m = (1.0f - c.x / (w - 1.0f) * 2.0f) * i;
    float n = (1.0f - c.y / (h - 1.0f) * 2.0f) * kk;
    projection_[0] = -i + m;
    projection_[1] = i + m;
    projection_[2] = -kk + n;
    projection_[3] = kk + n;
    projection_[4] = z_near;
    projection_[5] = z_far;
    gl.matrix_mode(gl::kProjection);
    gl.load_identity();
    frustum(gl, projection_[0], projection_[1], projection_[2], projection_[3], projection_[4], projection_[5]);
    gl.matrix_mode(gl::kModelview);
    gl.load_identity();
    set_scissor(r);
    projection_kind_ = kPerspective;
}

void GlViewport::apply()
{
    FixedFunction& gl = FixedFunction::current();
    gl.matrix_mode(gl::kProjection);
    gl.load_identity();
    // kPixelOrtho follows any later set_viewport, since it reads width_ and height_ now. The other
    // kinds replay the bounds computed when they were set.
    switch (projection_kind_) {
    case kPerspective:
        frustum(gl, projection_[0], projection_[1], projection_[2], projection_[3], projection_[4], projection_[5]);
        break;
    case kPixelOrtho:
        ortho(gl, 0.0f, static_cast<float>(width_), 0.0f, static_cast<float>(height_), projection_[4], projection_[5]);
        break;
    default:
        ortho(gl, projection_[0], projection_[1], projection_[2], projection_[3], projection_[4], projection_[5]);
        break;
    }
    gl.matrix_mode(gl::kModelview);
    gl.load_identity();
    // The box only: whether the scissor test is on stays with whoever switched it.
    gl.scissor(scissor_[0], scissor_[1], scissor_[2], scissor_[3]);
}

}  // namespace lumivera
