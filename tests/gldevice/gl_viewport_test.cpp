/*
 * Tests GlViewport, which maps between a layout box in picture units and a pixel viewport, and
 * which sets up ortho, pixel-ortho and perspective projections together with a scissor rectangle.
 * The plain TEST cases use a bare GlViewport configured through set_viewport and set_layout. The
 * parametrised cases use the device's viewport on a headless context per renderer; they check the
 * stored projection (left, right, bottom, top, near, far), the scissor box that GL received, and
 * that activate issues both again.
 */
#include "support/headless_gl.h"
#include "core/class_ids.h"

#include <gtest/gtest.h>

#include <cmath>

namespace lumivera {
namespace {

using test::seam;

// Supplies open_device per renderer for the TEST_P cases below.
class GlViewportTest : public test::RendererTest {};

// A viewport under two pixels wide or high, or a layout with no width or height, sets every scale
// to zero. The forward conversions then give (0, 0), and pixel_to_layout falls back to the
// layout's min corner.
TEST(GlViewport, ScalesAreZeroForDegenerateSizes)
{
    struct Case {
        int width, height;
        BBox2C layout;
    };
    const Case cases[] = {
        {1, 100, BBox2C({0, 0}, {640, 480})},  // narrower than two pixels
        {100, 1, BBox2C({0, 0}, {640, 480})},
        {100, 100, BBox2C({5, 0}, {5, 480})},  // no layout width
        {100, 100, BBox2C({0, 7}, {640, 7})},  // no layout height
    };
    // Each case uses a fresh viewport, so no scale is left over from an earlier case.
    for (const Case& c : cases) {
        GlViewport viewport;
        viewport.set_layout(c.layout);
        viewport.set_viewport(0, 0, c.width, c.height);
        EXPECT_EQ(viewport.layout_to_pixel({100, 100}), Vector2C(0, 0));
        EXPECT_EQ(viewport.layout_delta_to_pixel({100, 100}), Vector2C(0, 0));
        EXPECT_EQ(viewport.pixel_delta_to_layout({10, 10}), Vector2C(0, 0));
        EXPECT_EQ(viewport.pixel_to_layout({10, 10}), c.layout.min);
    }
}

TEST(GlViewport, ConversionsBetweenLayoutAndPixels)
{
    GlViewport viewport;
    // 800 layout units over 400 pixels and 480 over 240 give a scale of 0.5 on both axes.
    viewport.set_viewport(0, 0, 400, 240);
    viewport.set_layout(BBox2C({-80, 0}, {720, 480}));
    EXPECT_EQ(viewport.layout_to_pixel({-80, 0}), Vector2C(0, 0));
    EXPECT_EQ(viewport.layout_to_pixel({720, 480}), Vector2C(400, 240));
    // Layout x = 0 is 80 units right of the layout's min of -80, so 80 × 0.5 = 40 pixels.
    EXPECT_EQ(viewport.layout_to_pixel({0, 0}), Vector2C(40, 0));
    EXPECT_EQ(viewport.layout_to_pixel({640, 480}), Vector2C(360, 240));
    // Going back: 40 / 0.5 - 80 = 0 and 120 / 0.5 = 240.
    EXPECT_EQ(viewport.pixel_to_layout({40, 120}), Vector2C(0, 240));
    // Deltas are scaled without the offset, so 640 × 0.5 = 320.
    EXPECT_EQ(viewport.layout_delta_to_pixel({640, 480}), Vector2C(320, 240));
    EXPECT_EQ(viewport.pixel_delta_to_layout({320, 240}), Vector2C(640, 480));
    // The visible rectangle alone changes no scale.
    viewport.set_visible_rect(BBox2C({0, 0}, {1, 1}));
    EXPECT_EQ(viewport.layout_to_pixel({720, 480}), Vector2C(400, 240));
}

TEST_P(GlViewportTest, OrthoOverWholeLayoutGivesItsOwnBounds)
{
    auto device = open_device(64, 48, 640.0f, 480.0f);
    ASSERT_TRUE(device);
    GlViewport* viewport = device->get_gl_viewport();
    // The third and fourth arguments (7 and -11) are stored as top and bottom. The projection
    // array lists bottom before top, so they appear as -11, 7.
    viewport->set_ortho(viewport->get_layout(), -3, 5, 7, -11, -2, 9);
    EXPECT_EQ(viewport->get_projection(), (std::array<float, 6>{-3, 5, -11, 7, -2, 9}));
    EXPECT_EQ(viewport->get_projection_kind(), GlViewport::kOrtho);
    EXPECT_EQ(viewport->get_scissor(), (std::array<int, 4>{0, 0, 64, 48}));
    // The scissor covers the whole 64 x 48 viewport, and the scissor test is on in the device's
    // cache and in GL.
    EXPECT_TRUE(device->is_cached_enabled(gl::kScissorTest));
    const std::array<int, 4>& box = seam().get_scissor_box();
    EXPECT_EQ(box[2], 64);
    EXPECT_EQ(box[3], 48);
}

// The letterbox layout of a 640 x 480 picture on 400 x 240 pixels: the ortho over the picture
// extends to the bars, and the scissor keeps drawing to pixels 40..359.
TEST_P(GlViewportTest, LetterboxOrthoAndScissor)
{
    auto device = open_device(400, 240, 640.0f, 480.0f);
    ASSERT_TRUE(device);
    GlViewport* viewport = device->get_gl_viewport();
    viewport->set_ortho(BBox2C({0, 0}, {640, 480}), 0, 640, 480, 0, -1, 1);
    // At a scale of 0.5 the 640-unit picture spans pixels 40 to 359. Each 40-pixel bar is 80 units
    // wide, so the ortho runs from -80 to 720.
    EXPECT_EQ(viewport->get_projection(), (std::array<float, 6>{-80, 720, 0, 480, -1, 1}));
    EXPECT_EQ(viewport->get_scissor(), (std::array<int, 4>{40, 0, 320, 240}));
    // A rectangle partly outside the picture is cut to it.
    viewport->set_ortho(BBox2C({-100, 240}, {320, 600}), 0, 1, 1, 0, -1, 1);
    // The rectangle is clipped to the picture, giving x from 0 to 320 and y from 240 to 480.
    // Halved, that is width 160 and height 120, placed at 40 + 0 = 40 and 240 × 0.5 = 120.
    EXPECT_EQ(viewport->get_scissor(), (std::array<int, 4>{40, 120, 160, 120}));
}

TEST_P(GlViewportTest, RectangleOutsidePictureGivesEmptyScissor)
{
    auto device = open_device(400, 240, 640.0f, 480.0f);
    ASSERT_TRUE(device);
    GlViewport* viewport = device->get_gl_viewport();
    const BBox2C outside[] = {
        BBox2C({700, 10}, {710, 20}),  // right of the picture (in the bar)
        BBox2C({-50, 10}, {-10, 20}),  // left of it
        BBox2C({10, 500}, {20, 600}),  // above it
    };
    for (const BBox2C& rect : outside) {
        // Every rectangle lies wholly outside the picture, so clipping leaves zero width or zero
        // height.
        viewport->set_pixel_ortho(rect, -1, 1);
        const auto& scissor = viewport->get_scissor();
        EXPECT_TRUE(scissor[2] == 0 || scissor[3] == 0)
            << scissor[0] << "," << scissor[1] << " " << scissor[2] << "x" << scissor[3];
    }
    // Nothing is drawn through an empty scissor.
    device->activate();
    device->clear(1, ColorC(0, 0, 0), 1, 0);
    viewport->set_ortho(BBox2C({700, 10}, {710, 20}), 0, 1, 1, 0, -1, 1);
    // A quad far bigger than the screen is drawn through the scissor of a rectangle inside the
    // bar.
    test::draw_rect(-1000, -1000, 1000, 1000, 1, 1, 1);
    auto pixels = test::read_back(*device);
    int lit = 0;
    // Only the red byte of each pixel is counted. The clear was black, so any red would mean the
    // quad got past the scissor.
    for (size_t i = 0; i < pixels.rgba.size(); i += 4) lit += pixels.rgba[i] != 0;
    EXPECT_EQ(lit, 0);
}

TEST(GlViewport, ScissorAddsViewportOrigin)
{
    GlViewport viewport;
    viewport.set_visible_rect(BBox2C({0, 0}, {100, 100}));
    viewport.set_layout(BBox2C({0, 0}, {100, 100}));
    // Over the 100 x 100 layout, 200 x 50 pixels give a scale of 2 in x and 0.5 in y, and the
    // viewport origin (7, 9) is added to the scissor.
    viewport.set_viewport(7, 9, 200, 50);
    viewport.set_pixel_ortho(BBox2C({10.2f, 10.0f}, {20.0f, 30.0f}), -1, 1);
    // min 10.2 x 2 = 20.4 -> 20 (+7); y 10 x 0.5 = 5 (+9); size 19.6 -> 20 and 10.
    EXPECT_EQ(viewport.get_scissor(), (std::array<int, 4>{27, 14, 20, 10}));
    EXPECT_EQ(viewport.get_projection_kind(), GlViewport::kPixelOrtho);
    // For a pixel ortho, slots 4 and 5 still hold near and far.
    EXPECT_EQ(viewport.get_projection()[4], -1.0f);
    EXPECT_EQ(viewport.get_projection()[5], 1.0f);
}

TEST_P(GlViewportTest, PerspectiveFrustum)
{
    auto device = open_device(400, 240, 400.0f, 240.0f);
    ASSERT_TRUE(device);
    GlViewport* viewport = device->get_gl_viewport();
    // 90 degrees across the whole 400 x 240 picture at near 1: half-width (W - 1) / W, the
    // height scaled by 240 / 400, and the centre one pixel's worth off the middle.
    viewport->set_perspective(BBox2C({0, 0}, {400, 240}), 90, 1, 1, 100);
    const auto& p = viewport->get_projection();
    EXPECT_NEAR(p[0], -1.0f, 1e-6);
    EXPECT_NEAR(p[1], 0.995f, 1e-6);
    EXPECT_NEAR(p[2], -0.5985f - 0.5985f / 239.0f, 1e-6);
    EXPECT_NEAR(p[3], 0.5985f - 0.5985f / 239.0f, 1e-6);
    EXPECT_EQ(p[4], 1.0f);
    EXPECT_EQ(p[5], 100.0f);
    EXPECT_EQ(viewport->get_projection_kind(), GlViewport::kPerspective);
    // Pixel aspect and aspect scale the vertical extent.
    viewport->set_pixel_aspect(2.0f);
    // The pixel aspect of 2 and the aspect argument of 0.5 cancel, so top comes out as it did at
    // the start.
    viewport->set_perspective(BBox2C({0, 0}, {400, 240}), 90, 0.5f, 1, 100);
    EXPECT_NEAR(viewport->get_projection()[3], 0.5985f - 0.5985f / 239.0f, 1e-6);
    // Neither perspective call leaves a GL error.
    EXPECT_EQ(seam().take_error(), gl::kNoError);
}

// apply re-issues the last projection and scissor, as activate does every frame.
TEST_P(GlViewportTest, ApplyRestoresProjectionAndScissor)
{
    // Captureless lambdas convert to the function pointer in set, so each case names one setter.
    struct Case {
        const char* name;
        void (*set)(GlViewport&);
    };
    const Case cases[] = {
        {"ortho",
         [](GlViewport& v) {
             v.set_ortho(BBox2C({0, 0}, {32, 32}), 0, 1, 1, 0, -1, 1);
         }},
        {"pixel",
         [](GlViewport& v) {
             v.set_pixel_ortho(BBox2C({8, 8}, {16, 16}), -1, 1);
         }},
        {"perspective",
         [](GlViewport& v) {
             v.set_perspective(BBox2C({0, 0}, {64, 32}), 45, 1, 1, 50);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case opens its own device, so no projection or scissor is carried over from the
        // case before.
        auto device = open_device(64, 32, 64.0f, 32.0f);
        ASSERT_TRUE(device);
        GlViewport* viewport = device->get_gl_viewport();
        c.set(*viewport);
        FixedFunction& gl = FixedFunction::current();
        // The matrix and box are recorded right after the setter, as what activate must reproduce.
        const GlMatrix expected = gl.get_matrix(gl::kProjection);
        const std::array<int, 4> expected_box = gl.get_scissor_box();

        gl.matrix_mode(gl::kProjection);
        gl.load_identity();
        gl.scissor(0, 0, 1, 1);
        // The scissor test is switched off through the device, so the device's cache agrees that
        // it is off.
        device->disable(gl::kScissorTest);
        // activate re-issues the last projection and scissor from the viewport.
        device->activate();

        const GlMatrix actual = gl.get_matrix(gl::kProjection);
        for (size_t i = 0; i < 16; ++i) EXPECT_EQ(actual[i], expected[i]) << i;
        const std::array<int, 4> box = gl.get_scissor_box();
        for (size_t i = 0; i < 4; ++i) EXPECT_EQ(box[i], expected_box[i]) << i;
        // The box comes back; the test stays as whoever switched it left it.
        EXPECT_FALSE(gl.is_enabled(gl::kScissorTest));
        EXPECT_FALSE(device->is_cached_enabled(gl::kScissorTest));
        // Applying the projection leaves GL in model-view matrix mode.
        EXPECT_EQ(gl.get_matrix_mode(), gl::kModelview);
    }
}

// create gives a fresh viewport for the same device with defaults: pixel aspect 1, a 1 x 1 scissor
// at the origin, and a projection from -1 to 1 on every axis.
TEST(GlViewport, CreateMakesViewportForSameDevice)
{
    GlDeviceDriver device;
    GlViewport* viewport = device.get_gl_viewport();
    std::unique_ptr<GlViewport, ReleaseObject> other(dynamic_cast<GlViewport*>(viewport->create()));
    ASSERT_TRUE(other);
    EXPECT_EQ(other->get_device(), &device);
    EXPECT_EQ(other->get_pixel_aspect(), 1.0f);
    EXPECT_EQ(other->get_scissor(), (std::array<int, 4>{0, 0, 1, 1}));
    EXPECT_EQ(other->get_projection(), (std::array<float, 6>{-1, 1, -1, 1, -1, 1}));
    // Unlike a render buffer, the viewport itself gives null when asked for the viewport
    // interface.
    EXPECT_EQ(other->query_interface(super_class::kViewport), nullptr);
}

// Runs each TEST_P once per renderer.
INSTANTIATE_TEST_SUITE_P(Renderers, GlViewportTest, test::kRenderers, test::renderer_name_of);

}  // namespace
}  // namespace lumivera
