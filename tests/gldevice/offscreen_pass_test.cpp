#include "support/headless_gl.h"

#include "gldevice/offscreen_pass.h"

#include <gtest/gtest.h>

namespace lumivera {
namespace {

using BufferPtr = std::unique_ptr<RenderBufferC, ReleaseObject>;

// An effect drawn inside the pass (a 3D engine in a nested composition) may switch a capability
// directly, behind the device's cache. The frame the pass interrupted must get its real state
// back, not only what the cache recorded as changed: a ribbon drawn next relies on its depth test.
class OffscreenPassTest : public test::RendererTest {};

TEST_P(OffscreenPassTest, PutsBackCapabilitiesSwitchedBehindTheCache)
{
    test::DevicePtr device = open_device(64, 48, 64.0f, 48.0f);
    ASSERT_TRUE(device);
    BufferPtr buffer(device->create_render_buffer());
    ASSERT_TRUE(buffer->notify_resize(2, 32, 32));
    device->activate();
    FixedFunction& gl = FixedFunction::current();
    device->enable(gl::kDepthTest);
    device->disable(gl::kBlend);
    gl.enable(gl::kCullFace);
    {
        const OffscreenPass pass(*device, *buffer);
        gl.disable(gl::kDepthTest);
        gl.enable(gl::kBlend);
        gl.disable(gl::kCullFace);
    }
    EXPECT_TRUE(gl.is_enabled(gl::kDepthTest));
    EXPECT_FALSE(gl.is_enabled(gl::kBlend));
    EXPECT_TRUE(gl.is_enabled(gl::kCullFace));
    EXPECT_TRUE(device->is_cached_enabled(gl::kDepthTest));
    EXPECT_FALSE(device->is_cached_enabled(gl::kBlend));
    EXPECT_EQ(device->get_render_target(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Renderers, OffscreenPassTest, test::kRenderers, test::renderer_name_of);

}  // namespace
}  // namespace lumivera
