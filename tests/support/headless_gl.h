#pragma once

#include "core/object.h"
#include "gldevice/gl_device_driver.h"
#include "gldevice/gl_viewport.h"
#include "render/fixed_function.h"

#include <GLES/gl.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace lumivera::test {

using DevicePtr = std::unique_ptr<GlDeviceDriver, ReleaseObject>;

// Opens a headless GL device the way the application does: the layout and visible rectangles
// are the picture (0, 0)-(layout_width, layout_height), the surface is width x height pixels.
inline DevicePtr open_headless_device(int width, int height, float layout_width, float layout_height)
{
    DevicePtr device(new GlDeviceDriver());
    device->set_headless(true);
    ViewportC* viewport = device->query_viewport();
    BBox2C picture({0.0f, 0.0f}, {layout_width, layout_height});
    viewport->set_layout(picture);
    viewport->set_visible_rect(picture);
    if (!device->init(nullptr, nullptr, 123, DeviceDriverC::kModeWindowed, width, height, 32, nullptr))
        return nullptr;
    device->set_size(width, height);
    return device;
}

// The framebuffer, bottom row first, as GL addresses pixels.
struct Pixels {
    std::vector<uint8_t> rgba;
    int width = 0;
    int height = 0;

    std::array<uint8_t, 4> at(int x, int y) const
    {
        size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
    }
    std::array<uint8_t, 3> rgb(int x, int y) const
    {
        auto p = at(x, y);
        return {p[0], p[1], p[2]};
    }
};

inline Pixels read_back(DeviceDriverC& device)
{
    Pixels pixels;
    device.read_pixels(pixels.rgba, pixels.width, pixels.height, /*bottom_row_first=*/true);
    return pixels;
}

// Draws a flat-coloured rectangle in whatever projection is current.
inline void draw_rect(float x0, float y0, float x1, float y1, float r, float g, float b)
{
    const GLfloat vertices[] = {x0, y0, x1, y0, x0, y1, x1, y1};
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, vertices);
    glColor4f(r, g, b, 1.0f);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisableClientState(GL_VERTEX_ARRAY);
}

}  // namespace lumivera::test
