/*
 * Tests the render buffer that the GL device driver creates: what class it reports, whether it has
 * a surface, its own viewport, its use as render target, and the surface budget it shares with the
 * device. get_state reads 0 while the buffer holds a surface and 1 while it has none, and get_rect
 * is then empty. notify_resize makes the surface only for sizes that both the context and the
 * device's SurfaceBudget can hold. The parametrised cases run once per renderer in
 * test::kRenderers on a headless context, and seam() reads back the GL state.
 */
#include "support/headless_gl.h"
#include "core/class_ids.h"

#include "gldevice/gl_render_buffer.h"
#include "gldevice/surface_budget.h"
#include "support/gl_state.h"

#include <algorithm>
#include <cstdint>

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

namespace lumivera {
namespace {

using test::seam;
using BufferPtr = std::unique_ptr<RenderBufferC, ReleaseObject>;

// The device here is never opened. notify_resize still returns true, but it puts the state back to
// 1 after set_state(0), so the buffer never reports a surface it has not made.
TEST(GlRenderBuffer, HasNoSurfaceAndSaysSo)
{
    GlDeviceDriver device;
    BufferPtr buffer(device.create_render_buffer());
    ASSERT_TRUE(buffer);
    EXPECT_EQ(buffer->get_class_id(), ClassId(0, 0x2713));
    EXPECT_EQ(buffer->get_super_class_id(), ClassId(0, 0x03000004));
    EXPECT_STREQ(buffer->get_name(), "GlBuffer");
    EXPECT_EQ(buffer->is_device_driver(), 0);
    EXPECT_EQ(buffer->get_state(), 1);
    EXPECT_EQ(buffer->get_buffer_type(), 1);
    EXPECT_EQ(buffer->get_rect(), BBox2C());
    buffer->set_state(0);
    EXPECT_TRUE(buffer->notify_resize(2, 256, 128));
    EXPECT_EQ(buffer->get_state(), 1);

    // The buffer's viewport belongs to the same device but is a separate object from the device's
    // own viewport. Asking the buffer for the render-buffer interface gives null.
    auto* viewport = dynamic_cast<GlViewport*>(buffer->query_interface(super_class::kViewport));
    ASSERT_NE(viewport, nullptr);
    EXPECT_EQ(viewport->get_device(), &device);
    EXPECT_NE(viewport, device.get_gl_viewport());
    EXPECT_EQ(buffer->query_interface(super_class::kRenderBuffer), nullptr);

    // Made without a device: no viewport either.
    BufferPtr bare(static_cast<RenderBufferC*>(buffer->create()));
    EXPECT_EQ(bare->query_interface(super_class::kViewport), nullptr);
    EXPECT_EQ(bare->get_state(), 1);
}

// Supplies open_device and the renderer parameter for each TEST_P below.
class GlRenderBufferTest : public test::RendererTest {};

TEST_P(GlRenderBufferTest, AsRenderTargetChangesNoGlState)
{
    auto device = open_device(32, 16, 32.0f, 16.0f);
    ASSERT_TRUE(device);
    BufferPtr buffer(device->create_render_buffer());
    device->activate();
    device->clear(1, ColorC(0, 0, 1), 1, 0);
    // The GL viewport is copied before switching, because a buffer without a surface must leave it
    // as it was.
    const std::array<int, 4> viewport_before = seam().get_viewport();

    // set_render_target returns the target it replaces: null while the window was drawn to, and
    // the first buffer when the second one takes over.
    EXPECT_EQ(device->set_render_target(buffer.get()), nullptr);
    EXPECT_EQ(device->get_render_target(), buffer.get());
    // Effects asking for the viewport now get the buffer's.
    EXPECT_EQ(device->query_viewport(), buffer->query_interface(super_class::kViewport));
    const std::array<int, 4> viewport_during = seam().get_viewport();
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(viewport_during[i], viewport_before[i]);
    EXPECT_TRUE(device->begin_draw());
    device->end_draw();
    device->present();  // the buffer's present: nothing is swapped
    // The read comes from the window, which still shows the blue clear, because the surfaceless
    // buffer took no drawing away from it.
    auto pixels = test::read_back(*device);
    EXPECT_EQ(pixels.rgb(5, 5), (std::array<uint8_t, 3>{0, 0, 255}));

    BufferPtr second(device->create_render_buffer());
    EXPECT_EQ(device->set_render_target(second.get()), buffer.get());
    EXPECT_EQ(device->set_render_target(nullptr), nullptr);
    // Once the target is null, query_viewport falls back to the device's own viewport.
    EXPECT_EQ(device->get_render_target(), nullptr);
    EXPECT_EQ(device->query_viewport(), device->get_gl_viewport());
}

TEST_P(GlRenderBufferTest, WithFramebufferObjectsDrawsIntoItsOwnTexture)
{
    auto device = open_device(64, 32, 64.0f, 32.0f);
    ASSERT_TRUE(device);
    ASSERT_TRUE(seam().has_framebuffer_objects()) << "the context offers no framebuffer objects";
    BufferPtr owned(device->create_render_buffer());
    auto& buffer = dynamic_cast<GlRenderBuffer&>(*owned);
    device->activate();
    device->clear(1, ColorC(0, 0, 1), 1, 0);
    const uint32_t texture_before = seam().get_bound_texture();

    EXPECT_TRUE(buffer.notify_resize(2, 256, 128));
    EXPECT_EQ(buffer.get_state(), 0);
    EXPECT_EQ(buffer.get_rect(), BBox2C({0, 0}, {1, 1}));
    // Making the surface leaves framebuffer 0 and the earlier texture bound, so a resize in the
    // middle of a frame does not redirect the window's drawing.
    EXPECT_EQ(seam().get_bound_framebuffer(), 0u) << "making the surface binds nothing for good";
    EXPECT_EQ(seam().get_bound_texture(), texture_before);
    auto* viewport = dynamic_cast<GlViewport*>(buffer.query_interface(super_class::kViewport));
    EXPECT_EQ(viewport->get_width(), 256);
    EXPECT_EQ(viewport->get_height(), 128);

    // Becoming the target binds the buffer's framebuffer and sets the GL viewport to the surface
    // size, 256 x 128, not to the window's 64 x 32.
    device->set_render_target(&buffer);
    EXPECT_EQ(seam().get_bound_framebuffer(), buffer.get_framebuffer());
    const std::array<int, 4>& gl_viewport = seam().get_viewport();
    EXPECT_EQ(gl_viewport[2], 256);
    EXPECT_EQ(gl_viewport[3], 128);
    device->clear(1, ColorC(0, 1, 0), 1, 0);
    // Pixel (200, 100) lies inside the 256 x 128 surface but outside the 64 x 32 window, so the
    // green can only come from the buffer's own framebuffer.
    EXPECT_EQ(test::read_pixel(200, 100), (std::array<uint8_t, 4>{0, 255, 0, 255}));

    device->set_render_target(nullptr);
    EXPECT_EQ(seam().get_bound_framebuffer(), 0u);
    EXPECT_EQ(test::read_back(*device).rgb(5, 5), (std::array<uint8_t, 3>{0, 0, 255})) << "the window kept its frame";

    // Binding needs no device (3D meshes bind without one).
    buffer.bind_texture(nullptr, 0, 0x48);
    // bind_texture binds the colour texture that the surface was drawn into.
    EXPECT_EQ(seam().get_bound_texture(), buffer.get_texture());

    // Released while it is the target: the device draws to the window again.
    const uint32_t texture = buffer.get_texture();
    device->set_render_target(&buffer);
    // The buffer is released while it is the target, so the device drops it, rebinds framebuffer
    // 0, and the texture name no longer names a texture.
    owned.reset();
    EXPECT_EQ(device->get_render_target(), nullptr);
    EXPECT_EQ(seam().get_bound_framebuffer(), 0u);
    // Whether a name still names a texture is no state the seam records; both GL ES versions
    // answer it.
    EXPECT_FALSE(glIsTexture(texture));
}

TEST_P(GlRenderBufferTest, SizesBeyondTheContextsLimitsGetNoSurface)
{
    auto device = open_device(64, 32, 64.0f, 32.0f);
    ASSERT_TRUE(device);
    ASSERT_TRUE(seam().has_framebuffer_objects()) << "the context offers no framebuffer objects";
    const int max_texture = seam().max_texture_size();
    const int max_renderbuffer = seam().max_renderbuffer_size();
    ASSERT_GT(max_texture, 0);
    ASSERT_GT(max_renderbuffer, 0);
    // One more than the larger of the two limits exceeds both of them.
    const int beyond = std::max(max_texture, max_renderbuffer) + 1;
    BufferPtr buffer(device->create_render_buffer());
    const struct {
        int width, height;
    } sizes[] = {{0, 0}, {-4, 16}, {16, -1}, {beyond, 16}, {16, beyond}, {INT32_MAX, INT32_MAX}};
    for (const auto& size : sizes) {
        // Each case starts from a valid 64 x 64 surface, so it checks that a bad size drops an
        // existing surface rather than only failing to make a new one.
        ASSERT_TRUE(buffer->notify_resize(2, 64, 64));
        EXPECT_EQ(buffer->get_state(), 0);
        EXPECT_TRUE(buffer->notify_resize(2, size.width, size.height));
        EXPECT_EQ(buffer->get_state(), 1) << size.width << " x " << size.height;
        EXPECT_EQ(buffer->get_rect(), BBox2C());
        // Texture 0 is bound first, so the check below shows that binding a surfaceless buffer
        // leaves 0 bound.
        seam().bind_texture(0);
        buffer->bind_texture(device.get(), 0, 0);
        EXPECT_EQ(seam().get_bound_texture(), 0u);
        device->set_render_target(buffer.get());
        EXPECT_EQ(seam().get_bound_framebuffer(), 0u);
        device->set_render_target(nullptr);
    }
    // No GL error is pending after all the rejected sizes.
    EXPECT_EQ(seam().take_error(), gl::kNoError);
}

TEST_P(GlRenderBufferTest, SurfacesShareTheDevicesBudget)
{
    auto device = open_device(64, 32, 64.0f, 32.0f);
    ASSERT_TRUE(device);
    ASSERT_TRUE(seam().has_framebuffer_objects()) << "the context offers no framebuffer objects";
    const SurfaceBudget& budget = device->get_surface_budget();
    // Colour and depth of a 2048 x 2048 surface take three eighths of the budget.
    const int side = 1 << 11;
    // 2048 x 2048 x 6 bytes = 25,165,824, which is three eighths of the limit, so the limit is
    // 67,108,864 bytes.
    ASSERT_EQ(uint64_t(side) * side * 6, budget.limit() * 3 / 8);
    BufferPtr first(device->create_render_buffer());
    BufferPtr second(device->create_render_buffer());
    BufferPtr third(device->create_render_buffer());
    first->notify_resize(2, side, side);
    second->notify_resize(2, side, side);
    third->notify_resize(2, side, side);
    EXPECT_EQ(first->get_state(), 0);
    EXPECT_EQ(second->get_state(), 0);
    // Two surfaces use six eighths of the budget; a third would bring the total to nine eighths,
    // past the limit, so it gets none.
    EXPECT_EQ(third->get_state(), 1) << "a third surface does not fit";
    EXPECT_EQ(budget.used(), budget.limit() * 3 / 4);

    // A smaller surface gives back the difference; a released buffer gives back all of it.
    first->notify_resize(2, 16, 16);
    // Shrinking the first surface to 16 x 16 frees all but 1,536 bytes of it, which leaves room
    // for the third.
    third->notify_resize(2, side, side);
    EXPECT_EQ(third->get_state(), 0);
    second.reset();
    first.reset();
    third->notify_resize(2, side, side);
    // Resizing the third to the size it already has counts it once, not twice.
    EXPECT_EQ(budget.used(), uint64_t(side) * side * 6);
    third.reset();
    EXPECT_EQ(budget.used(), 0u);
}

// Runs each TEST_P once per renderer, named by renderer_name_of.
INSTANTIATE_TEST_SUITE_P(Renderers, GlRenderBufferTest, test::kRenderers, test::renderer_name_of);

}  // namespace
}  // namespace lumivera
