#include "support/headless_gl.h"
#include "core/class_ids.h"

#include "core/class_descriptor.h"
#include "core/class_registry.h"
#include "gldevice/gl_render_buffer.h"
#include "platform/platform_window.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <string>

namespace lumivera {
namespace {

using test::draw_rect;
using test::read_back;
using test::seam;

class GlDeviceDriverTest : public test::RendererTest {};

TEST(GlDeviceDriver, IdentityDescriptorAndRegistryCreation)
{
    const ClassDescriptorC* descriptor = GlDeviceDriver::descriptor();
    EXPECT_EQ(descriptor->get_kind(), 3);
    EXPECT_EQ(descriptor->get_class_id(), ClassId(0, 0x2710));
    EXPECT_EQ(descriptor->get_super_class_id(), ClassId(0, 0x03000001));
    EXPECT_STREQ(descriptor->get_name(), "Gl Device Driver");
    EXPECT_STREQ(descriptor->get_description(), "Gl Device Driver");
    EXPECT_EQ(descriptor->get_extension_count(), 0);
    EXPECT_EQ(descriptor->get_required_device_count(), 0);

    ClassRegistryC registry;
    registry.register_class(descriptor);
    std::unique_ptr<DeviceDriverC, ReleaseObject> device(registry.create_as<DeviceDriverC>(ClassId(0, 0x2710)));
    ASSERT_TRUE(device);
    EXPECT_EQ(device->get_class_id(), ClassId(0, 0x2710));
    EXPECT_EQ(device->get_super_class_id(), super_class::kGraphicsDevice);
    EXPECT_STREQ(device->get_name(), "Gl Device Driver");
    EXPECT_EQ(device->is_device_driver(), 1);
    EXPECT_EQ(device->get_state(), 0);
    EXPECT_EQ(device->get_flags(), 1u);
    EXPECT_EQ(device->get_window(), nullptr);

    // The viewport is there before any window; the second interface never is.
    ViewportC* viewport = device->query_viewport();
    ASSERT_NE(viewport, nullptr);
    EXPECT_EQ(viewport->get_class_id(), ClassId(0, 0x2711));
    EXPECT_STREQ(viewport->get_name(), "Gl Viewport");
    EXPECT_EQ(viewport->is_device_driver(), 0);
    EXPECT_EQ(device->query_interface(super_class::kSecondDeviceInterface), nullptr);
    EXPECT_EQ(device->query_interface(ClassId(0, 0x2710)), nullptr);
}

TEST_P(GlDeviceDriverTest, HeadlessInitGivesSurfaceOfRequestedSize)
{
    auto device = open_device(96, 64, 96.0f, 64.0f);
    ASSERT_TRUE(device) << "no headless EGL (Mesa surfaceless platform)";
    int width = 0;
    int height = 0;
    device->get_surface_size(width, height);
    EXPECT_EQ(width, 96);
    EXPECT_EQ(height, 64);
    ASSERT_NE(device->get_window(), nullptr);
    EXPECT_TRUE(device->get_window()->is_headless());
    EXPECT_FALSE(device->is_fullscreen());
    // The context is of the renderer asked for (the version string is no fixed-function state:
    // both GL ES versions answer it).
    const bool es1 = renderer() == RendererChoice::kEs1;
    EXPECT_EQ(device->get_renderer(), es1 ? RendererKind::kEs1 : RendererKind::kEs2);
    EXPECT_EQ(seam().kind(), device->get_renderer());
    ASSERT_NE(glGetString(GL_VERSION), nullptr);
    const std::string version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (es1)
        EXPECT_TRUE(version.starts_with("OpenGL ES-CM 1.")) << version;
    else
        EXPECT_TRUE(version.starts_with("OpenGL ES 2.") || version.starts_with("OpenGL ES 3.")) << version;
    // Creation switches the four cached capabilities off.
    for (uint32_t capability : {gl::kBlend, gl::kScissorTest, gl::kTexture2D, gl::kDepthTest}) {
        EXPECT_FALSE(seam().is_enabled(capability));
        EXPECT_FALSE(device->is_cached_enabled(capability));
    }
    // A second init on an open device is refused.
    EXPECT_FALSE(device->init(nullptr, nullptr, 123, 2, 10, 10, 32, nullptr));
}

TEST(GlDeviceDriver, InitRejectsEmptySize)
{
    GlDeviceDriver device;
    device.set_headless(true);
    EXPECT_FALSE(device.init(nullptr, nullptr, 123, 2, 0, 240, 32, nullptr));
    EXPECT_EQ(device.get_window(), nullptr);
}

// Clearing covers every pixel whatever the scissor test says.
TEST_P(GlDeviceDriverTest, ClearFillsWholeSurface)
{
    enum class Scissor { kOff, kThroughCache, kBehindCache };
    for (Scissor scissor : {Scissor::kOff, Scissor::kThroughCache, Scissor::kBehindCache}) {
        SCOPED_TRACE(static_cast<int>(scissor));
        auto device = open_device(64, 48, 64.0f, 48.0f);
        ASSERT_TRUE(device);
        device->activate();
        device->disable(gl::kScissorTest);
        if (scissor == Scissor::kThroughCache) {
            device->query_viewport()->set_ortho(BBox2C({10, 10}, {20, 20}), 0, 64, 48, 0, -1, 1);
            ASSERT_TRUE(device->is_cached_enabled(gl::kScissorTest));
        } else if (scissor == Scissor::kBehindCache) {
            FixedFunction::current().scissor(5, 5, 3, 3);
            FixedFunction::current().enable(gl::kScissorTest);
        }
        device->clear(15, ColorC(0.2f, 0.4f, 0.6f), 1.0f, 0);
        auto pixels = read_back(*device);
        ASSERT_EQ(pixels.rgba.size(), 64u * 48u * 4u);
        int wrong = 0;
        for (int y = 0; y < pixels.height; ++y)
            for (int x = 0; x < pixels.width; ++x)
                if (pixels.rgb(x, y) != std::array<uint8_t, 3>{51, 102, 153}) ++wrong;
        EXPECT_EQ(wrong, 0);
        // The scissor test is as it was before the clear.
        EXPECT_EQ(FixedFunction::current().is_enabled(gl::kScissorTest), scissor != Scissor::kOff);
        EXPECT_EQ(device->is_cached_enabled(gl::kScissorTest), scissor == Scissor::kThroughCache);
    }
}

TEST_P(GlDeviceDriverTest, ClearHonoursOnlyItsThreeFlags)
{
    auto device = open_device(16, 16, 16.0f, 16.0f);
    ASSERT_TRUE(device);
    device->activate();
    device->clear(1, ColorC(1.0f, 0.0f, 0.0f), 1.0f, 0);
    // Depth, stencil and an unknown bit: the colour stays.
    device->clear(2 | 4 | 8, ColorC(0.0f, 1.0f, 0.0f), 1.0f, 0);
    auto pixels = read_back(*device);
    EXPECT_EQ(pixels.rgb(8, 8), (std::array<uint8_t, 3>{255, 0, 0}));
    EXPECT_TRUE(seam().get_depth_mask());
}

TEST_P(GlDeviceDriverTest, ReadPixelsRowOrder)
{
    auto device = open_device(8, 4, 8.0f, 4.0f);
    ASSERT_TRUE(device);
    device->activate();
    device->clear(1, ColorC(0.0f, 0.0f, 0.0f), 1.0f, 0);
    device->query_viewport()->set_ortho(BBox2C({0, 0}, {8, 4}), 0, 8, 4, 0, -1, 1);
    draw_rect(0, 0, 8, 1, 1, 1, 1);  // the bottom row in layout (y grows upwards)
    std::vector<uint8_t> rgba;
    int width = 0;
    int height = 0;
    ASSERT_TRUE(device->read_pixels(rgba, width, height));
    ASSERT_EQ(rgba.size(), 8u * 4u * 4u);
    EXPECT_EQ(rgba[0], 0);              // top row first: black
    EXPECT_EQ(rgba[(3 * 8) * 4], 255);  // last row: white
    ASSERT_TRUE(device->read_pixels(rgba, width, height, /*bottom_row_first=*/true));
    EXPECT_EQ(rgba[0], 255);
    EXPECT_EQ(rgba[3], 255);  // alpha of a cleared-and-drawn opaque pixel
}

TEST(GlDeviceDriver, ReadPixelsWithoutSurfaceFails)
{
    GlDeviceDriver device;
    std::vector<uint8_t> rgba;
    int width = -1;
    int height = -1;
    EXPECT_FALSE(device.read_pixels(rgba, width, height));
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
}

// A 640 x 480 picture in a 400 x 240 window: the layout widens to (-80, 0)-(720, 480) and the
// picture shows in pixels 40..359, with untouched bars on both sides.
TEST_P(GlDeviceDriverTest, LetterboxKeepsBarsUntouched)
{
    auto device = open_device(400, 240, 640.0f, 480.0f);
    ASSERT_TRUE(device);
    ViewportC* viewport = device->query_viewport();
    EXPECT_EQ(viewport->get_layout(), BBox2C({-80.0f, 0.0f}, {720.0f, 480.0f}));
    EXPECT_EQ(viewport->get_width(), 400);
    EXPECT_EQ(viewport->get_height(), 240);

    device->activate();
    device->clear(15, ColorC(0.0f, 0.0f, 0.0f), 1.0f, 0);
    ASSERT_TRUE(device->begin_draw());
    device->push_state();
    BBox2C picture({0, 0}, {640, 480});
    viewport->set_ortho(picture, 0, 640, 480, 0, -1, 1);
    draw_rect(-80, 0, 720, 480, 1, 1, 1);  // the whole layout
    device->pop_state();
    device->end_draw();
    auto pixels = read_back(*device);
    device->present();

    const std::array<uint8_t, 3> black{0, 0, 0};
    const std::array<uint8_t, 3> white{255, 255, 255};
    for (int y : {0, 120, 239}) {
        EXPECT_EQ(pixels.rgb(0, y), black);
        EXPECT_EQ(pixels.rgb(39, y), black);
        EXPECT_EQ(pixels.rgb(40, y), white);
        EXPECT_EQ(pixels.rgb(359, y), white);
        EXPECT_EQ(pixels.rgb(360, y), black);
        EXPECT_EQ(pixels.rgb(399, y), black);
    }
}

// The projection extends linearly beyond the picture: layout x 0..320 lands on pixels 40..199.
TEST_P(GlDeviceDriverTest, LetterboxProjectionPlacesPicture)
{
    auto device = open_device(400, 240, 640.0f, 480.0f);
    ASSERT_TRUE(device);
    device->activate();
    device->clear(1, ColorC(0.0f, 0.0f, 0.0f), 1.0f, 0);
    device->query_viewport()->set_ortho(BBox2C({0, 0}, {640, 480}), 0, 640, 480, 0, -1, 1);
    device->disable(gl::kScissorTest);
    draw_rect(0, 0, 320, 240, 0, 1, 0);
    auto pixels = read_back(*device);
    EXPECT_EQ(pixels.rgb(39, 10), (std::array<uint8_t, 3>{0, 0, 0}));
    EXPECT_EQ(pixels.rgb(40, 10), (std::array<uint8_t, 3>{0, 255, 0}));
    EXPECT_EQ(pixels.rgb(199, 119), (std::array<uint8_t, 3>{0, 255, 0}));
    EXPECT_EQ(pixels.rgb(200, 10), (std::array<uint8_t, 3>{0, 0, 0}));
    EXPECT_EQ(pixels.rgb(40, 120), (std::array<uint8_t, 3>{0, 0, 0}));
}

TEST_P(GlDeviceDriverTest, SetViewportFitsLayoutKeepingAspect)
{
    struct Case {
        int width, height;
        BBox2C expected;
    };
    const Case cases[] = {
        {400, 240, BBox2C({-80.0f, 0.0f}, {720.0f, 480.0f})},   // wider window: bars left and right
        {640, 480, BBox2C({0.0f, 0.0f}, {640.0f, 480.0f})},     // same aspect: the picture
        {320, 480, BBox2C({0.0f, -240.0f}, {640.0f, 720.0f})},  // taller window: bars top and bottom
    };
    auto device = open_device(64, 48, 640.0f, 480.0f);
    ASSERT_TRUE(device);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        device->set_viewport(0, 0, c.width, c.height);
        ViewportC* viewport = device->query_viewport();
        EXPECT_EQ(viewport->get_layout(), c.expected);
        EXPECT_EQ(viewport->get_width(), c.width);
        EXPECT_EQ(viewport->get_height(), c.height);
        const std::array<int, 4>& gl_viewport = seam().get_viewport();
        EXPECT_EQ(gl_viewport[2], c.width);
        EXPECT_EQ(gl_viewport[3], c.height);
    }
    // An empty window keeps the last layout instead of dividing by zero.
    device->set_viewport(0, 0, 0, 0);
    EXPECT_EQ(device->query_viewport()->get_layout(), cases[2].expected);
}

TEST_P(GlDeviceDriverTest, PopEnableStateReissuesOnlyWhatDiffers)
{
    auto device = open_device(8, 8, 8.0f, 8.0f);
    ASSERT_TRUE(device);
    device->enable(gl::kTexture2D);
    device->push_enable_state();
    EXPECT_EQ(device->get_enable_state_depth(), 1);
    EXPECT_TRUE(device->is_cached_enabled(gl::kTexture2D));  // the pushed level starts as a copy
    device->enable(gl::kBlend);
    // Behind the cache's back: both levels record texturing on, so popping must not touch it.
    seam().disable(gl::kTexture2D);
    device->pop_enable_state();
    EXPECT_EQ(device->get_enable_state_depth(), 0);
    EXPECT_FALSE(seam().is_enabled(gl::kBlend));
    EXPECT_FALSE(device->is_cached_enabled(gl::kBlend));
    EXPECT_FALSE(seam().is_enabled(gl::kTexture2D));
    EXPECT_TRUE(device->is_cached_enabled(gl::kTexture2D));

    // Capabilities outside the cache go straight to GL and are not restored.
    device->push_enable_state();
    device->enable(gl::kCullFace);
    device->pop_enable_state();
    EXPECT_TRUE(seam().is_enabled(gl::kCullFace));

    // Popping the base level does nothing.
    device->pop_enable_state();
    EXPECT_EQ(device->get_enable_state_depth(), 0);
    EXPECT_TRUE(device->is_cached_enabled(gl::kTexture2D));
}

// Pushing deeper than the five entries grows the stack; every level comes back on the way out.
TEST_P(GlDeviceDriverTest, EnableStateGrowsPastFiveEntries)
{
    auto device = open_device(8, 8, 8.0f, 8.0f);
    ASSERT_TRUE(device);
    constexpr int kLevels = 9;
    for (int level = 1; level <= kLevels; ++level) {
        device->push_enable_state();
        if (level % 2)
            device->enable(gl::kDepthTest);
        else
            device->disable(gl::kDepthTest);
    }
    EXPECT_EQ(device->get_enable_state_depth(), kLevels);
    for (int level = kLevels - 1; level >= 0; --level) {
        device->pop_enable_state();
        bool expected = level > 0 && level % 2 == 1;
        EXPECT_EQ(seam().is_enabled(gl::kDepthTest), expected) << level;
        EXPECT_EQ(device->is_cached_enabled(gl::kDepthTest), expected) << level;
    }
}

// Drawing that has only the seam (a 3D scene's meshes) switches the four recorded capabilities
// through the device's record, so the record stays true and popping a level puts GL back; any
// other capability goes straight. Without a device's context every switch goes straight.
TEST_P(GlDeviceDriverTest, SeamSwitchesKeepTheDevicesRecord)
{
    auto device = open_device(8, 8, 8.0f, 8.0f);
    ASSERT_TRUE(device);
    device->activate();
    FixedFunction& gl = seam();
    device->enable(gl::kDepthTest);
    device->push_enable_state();
    gl.switch_off(gl::kDepthTest);
    gl.switch_on(gl::kTexture2D);
    gl.switch_on(gl::kCullFace);
    EXPECT_FALSE(device->is_cached_enabled(gl::kDepthTest));
    EXPECT_TRUE(device->is_cached_enabled(gl::kTexture2D));
    EXPECT_TRUE(gl.is_enabled(gl::kTexture2D));
    device->pop_enable_state();
    EXPECT_TRUE(gl.is_enabled(gl::kDepthTest));
    EXPECT_FALSE(gl.is_enabled(gl::kTexture2D));
    EXPECT_TRUE(gl.is_enabled(gl::kCullFace));

    FixedFunction::make_current(nullptr);
    FixedFunction& no_context = FixedFunction::current();
    no_context.switch_on(gl::kBlend);
    EXPECT_TRUE(no_context.is_enabled(gl::kBlend));
    EXPECT_FALSE(device->is_cached_enabled(gl::kBlend));
    no_context.switch_off(gl::kBlend);
    device->activate();
}

TEST_P(GlDeviceDriverTest, PushAndPopStateRestoreMatricesAndCapabilities)
{
    auto device = open_device(8, 8, 8.0f, 8.0f);
    ASSERT_TRUE(device);
    device->activate();
    FixedFunction& gl = seam();
    const GlMatrix before = gl.get_matrix(gl::kProjection);
    device->push_state();
    EXPECT_EQ(gl.get_matrix_mode(), gl::kModelview);
    device->query_viewport()->set_perspective(BBox2C({0, 0}, {8, 8}), 60, 1, 1, 10);
    gl.translate(1, 2, 3);
    device->enable(gl::kBlend);
    device->pop_state();
    const GlMatrix after = gl.get_matrix(gl::kProjection);
    for (size_t i = 0; i < 16; ++i) EXPECT_EQ(before[i], after[i]) << i;
    const GlMatrix model_view = gl.get_matrix(gl::kModelview);
    EXPECT_EQ(model_view[12], 0.0f);
    EXPECT_FALSE(gl.is_enabled(gl::kBlend));
    EXPECT_FALSE(gl.get_depth_mask());
    EXPECT_EQ(gl.take_error(), gl::kNoError);
}

// A tap and a close request both end the demo: the window procedure posts the quit message.
TEST_P(GlDeviceDriverTest, TapAndCloseRequestPostQuit)
{
    for (uint32_t code : {message::kLeftButtonDown, message::kClose}) {
        SCOPED_TRACE(code);
        auto device = open_device(8, 8, 8.0f, 8.0f);
        ASSERT_TRUE(device);
        PlatformWindow* window = device->get_window();
        window->post_message(code, 0, make_lparam(3, 4));
        Message msg;
        ASSERT_TRUE(window->peek_message(msg));
        EXPECT_EQ(msg.code, code);
        window->translate_message(msg);
        EXPECT_EQ(window->dispatch_message(msg), 0);
        ASSERT_TRUE(window->peek_message(msg));
        EXPECT_EQ(msg.code, message::kQuit);
        EXPECT_EQ(window->dispatch_message(msg), 0);
        EXPECT_FALSE(window->peek_message(msg));
    }
}

TEST_P(GlDeviceDriverTest, OtherMessagesPostNothing)
{
    auto device = open_device(40, 30, 40.0f, 30.0f);
    ASSERT_TRUE(device);
    PlatformWindow* window = device->get_window();
    for (uint32_t code : {message::kSize, message::kPaint, message::kActivate, message::kSettingChange, 0x0100u}) {
        window->post_message(code);
        Message msg;
        ASSERT_TRUE(window->peek_message(msg));
        EXPECT_EQ(window->dispatch_message(msg), 0) << code;
        EXPECT_FALSE(window->peek_message(msg)) << code;
    }
    EXPECT_EQ(window->dispatch_message(Message{window, message::kEraseBackground, 0, 0}), -1);
    // The size message fits the layout to the window's client size again.
    EXPECT_EQ(device->query_viewport()->get_width(), 40);
}

TEST_P(GlDeviceDriverTest, CloseWindowTearsDown)
{
    auto device = open_device(8, 8, 8.0f, 8.0f);
    ASSERT_TRUE(device);
    device->close_window();
    EXPECT_EQ(device->get_window(), nullptr);
    int width = -1;
    int height = -1;
    device->get_surface_size(width, height);
    EXPECT_EQ(width, 0);
    // The driver can be opened again.
    EXPECT_TRUE(device->init(nullptr, nullptr, 123, 2, 8, 8, 32, nullptr));
    EXPECT_EQ(device->get_renderer(), seam().kind());
    // Full screen and windowed switching need a screen.
    EXPECT_FALSE(device->set_fullscreen(8, 8, 0));
    EXPECT_FALSE(device->set_windowed());
}

INSTANTIATE_TEST_SUITE_P(Renderers, GlDeviceDriverTest, test::kRenderers, test::renderer_name_of);

}  // namespace
}  // namespace lumivera
