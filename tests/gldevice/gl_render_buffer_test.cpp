#include "support/headless_gl.h"
#include "core/class_ids.h"

#include "gldevice/gl_render_buffer.h"

#include <gtest/gtest.h>

namespace lumivera {
namespace {

using BufferPtr = std::unique_ptr<RenderBufferC, ReleaseObject>;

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

TEST(GlRenderBuffer, AsRenderTargetChangesNoGlState)
{
    auto device = test::open_headless_device(32, 16, 32.0f, 16.0f);
    ASSERT_TRUE(device);
    BufferPtr buffer(device->create_render_buffer());
    device->activate();
    device->clear(1, ColorC(0, 0, 1), 1, 0);
    GLint viewport_before[4];
    glGetIntegerv(GL_VIEWPORT, viewport_before);

    EXPECT_EQ(device->set_render_target(buffer.get()), nullptr);
    EXPECT_EQ(device->get_render_target(), buffer.get());
    // Effects asking for the viewport now get the buffer's.
    EXPECT_EQ(device->query_viewport(), buffer->query_interface(super_class::kViewport));
    GLint viewport_during[4];
    glGetIntegerv(GL_VIEWPORT, viewport_during);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(viewport_during[i], viewport_before[i]);
    EXPECT_TRUE(device->begin_draw());
    device->end_draw();
    device->present();  // the buffer's present: nothing is swapped
    auto pixels = test::read_back(*device);
    EXPECT_EQ(pixels.rgb(5, 5), (std::array<uint8_t, 3>{0, 0, 255}));

    BufferPtr second(device->create_render_buffer());
    EXPECT_EQ(device->set_render_target(second.get()), buffer.get());
    EXPECT_EQ(device->set_render_target(nullptr), nullptr);
    EXPECT_EQ(device->get_render_target(), nullptr);
    EXPECT_EQ(device->query_viewport(), device->get_gl_viewport());
}

}  // namespace
}  // namespace lumivera
