#pragma once

#include "core/object.h"
#include "gldevice/gl_device_driver.h"
#include "gldevice/gl_viewport.h"
#include "render/fixed_function.h"
#include "platform/renderer_kind.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace lumivera::test {

using DevicePtr = std::unique_ptr<GlDeviceDriver, ReleaseObject>;

// Opens a headless GL device the way the application does: the layout and visible rectangles
// are the picture (0, 0)-(layout_width, layout_height), the surface is width x height pixels,
// drawn by `renderer`.
inline DevicePtr open_headless_device(int width, int height, float layout_width, float layout_height,
                                      RendererChoice renderer = RendererChoice::kEs1)
{
    DevicePtr device(new GlDeviceDriver());
    device->set_headless(true);
    device->set_renderer(renderer);
    ViewportC* viewport = device->query_viewport();
    BBox2C picture({0.0f, 0.0f}, {layout_width, layout_height});
    viewport->set_layout(picture);
    viewport->set_visible_rect(picture);
    if (!device->init(nullptr, nullptr, 123, DeviceDriverC::kModeWindowed, width, height, 32, nullptr)) return nullptr;
    device->set_size(width, height);
    return device;
}

// Both renderers, for suites that run every test on each:
//   INSTANTIATE_TEST_SUITE_P(Renderers, Suite, test::kRenderers, test::renderer_name_of);
// A suite reads its renderer with GetParam(), or derives from RendererTest.
inline const auto kRenderers = ::testing::Values(RendererChoice::kEs1, RendererChoice::kEs2);

inline std::string_view choice_name(RendererChoice choice)
{
    switch (choice) {
    case RendererChoice::kEs1: return "es1";
    case RendererChoice::kEs2: return "es2";
    default: return "auto";
    }
}

}  // namespace lumivera::test

namespace lumivera {

// How GoogleTest prints a test's renderer.
inline void PrintTo(RendererChoice choice, std::ostream* out)
{
    *out << test::choice_name(choice);
}

}  // namespace lumivera

namespace lumivera::test {

// "es1" / "es2": the test names' suffix.
inline std::string renderer_name_of(const ::testing::TestParamInfo<RendererChoice>& info)
{
    return std::string(choice_name(info.param));
}

// A suite parameterised by the renderer its devices draw with.
class RendererTest : public ::testing::TestWithParam<RendererChoice> {
protected:
    RendererChoice renderer() const { return GetParam(); }
    DevicePtr open_device(int width, int height, float layout_width, float layout_height) const
    {
        return open_headless_device(width, height, layout_width, layout_height, GetParam());
    }
};

// The seam of the context current on this thread.
inline FixedFunction& seam()
{
    return FixedFunction::current();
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

// Every clear flag: colour, depth and stencil, as each frame of the player starts.
inline constexpr uint32_t kClearEverything =
    DeviceDriverC::kClearColor | DeviceDriverC::kClearDepth | DeviceDriverC::kClearStencil;

// One frame as the application draws it: the device made current and cleared (`clear_flags`,
// to `background`, depth 1, stencil 0), `draw` between push_state and pop_state, and what that
// left on the surface read back before the frame ends.
template <typename Draw>
Pixels draw_one_frame(DeviceDriverC& device, uint32_t clear_flags, const ColorC& background, Draw&& draw)
{
    device.activate();
    device.clear(clear_flags, background, 1.0f, 0);
    EXPECT_TRUE(device.begin_draw());
    device.push_state();
    draw();
    device.pop_state();
    Pixels pixels = read_back(device);
    device.end_draw();
    return pixels;
}

// One pixel of what is bound for drawing (the surface or a render target), as RGBA.
inline std::array<uint8_t, 4> read_pixel(int x, int y)
{
    std::array<uint8_t, 4> rgba{};
    seam().read_pixels(x, y, 1, 1, rgba.data());
    return rgba;
}

// Draws a flat-coloured rectangle in whatever projection is current.
inline void draw_rect(float x0, float y0, float x1, float y1, float r, float g, float b)
{
    const float vertices[] = {x0, y0, x1, y0, x0, y1, x1, y1};
    FixedFunction& gl = seam();
    gl.enable_client_state(gl::kVertexArray);
    gl.vertex_pointer(2, gl::kFloat, 0, vertices);
    gl.color(r, g, b, 1.0f);
    gl.draw_arrays(gl::kTriangleStrip, 0, 4);
    gl.disable_client_state(gl::kVertexArray);
}

}  // namespace lumivera::test
