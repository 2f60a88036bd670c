// The spline effect drawn on a real headless device: where the ribbon lies, how wide its
// stripes are, what colour or texture it takes, which camera looks at it, and the tunnel.

#include "core/device_context.h"
#include "params/file_parameter.h"
#include "params/float_parameter.h"
#include "params/int_parameter.h"
#include "params/parameter_group.h"
#include "params/vector_parameter.h"
#include "plugins/image/png_image.h"
#include "plugins/scene3d/ase_importer.h"
#include "plugins/spline/spline_effect.h"
#include "plugins/spline/spline_importer.h"
#include "scene3d/scene_bytes.h"
#include "support/headless_gl.h"
#include "timeline/demo_interface.h"
#include "timeline/file_handle.h"
#include "timeline/time_context.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace lumivera {
namespace {

using Rgb = std::array<uint8_t, 3>;
constexpr Rgb kBlack{0, 0, 0};
constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kCentreX = kWidth / 2;
constexpr int kCentreY = kHeight / 2;

// `count` knots on a straight line from `start`, `step` apart, with control points a third of
// the way to their neighbours, so that positions along the curve are evenly spaced.
std::vector<SplineKnot> line(Vector3C start, Vector3C step, int count)
{
    std::vector<SplineKnot> knots;
    for (int i = 0; i < count; ++i) {
        const float k = float(i);
        const Vector3C v{start.x + step.x * k, start.y + step.y * k, start.z + step.z * k};
        knots.push_back({{v.x, v.y, v.z},
                         {v.x - step.x / 3, v.y - step.y / 3, v.z - step.z / 3},
                         {v.x + step.x / 3, v.y + step.y / 3, v.z + step.z / 3}});
    }
    return knots;
}

// Pixels per world unit at `distance` in front of the eye: the effect's rectangle (640 layout
// units, one a pixel) spans the field of view, of which the 320-pixel frame shows the middle.
float pixels_per_unit(float distance, float fov_degrees)
{
    return 640.0f * kWidth / (2.0f * (kWidth - 1) * distance * float(std::tan(fov_degrees * std::numbers::pi / 360.0)));
}

bool near_colour(const Rgb& a, const Rgb& b, int tolerance = 1)
{
    for (size_t i = 0; i < 3; ++i)
        if (std::abs(int(a[i]) - int(b[i])) > tolerance) return false;
    return true;
}

std::string text(const Rgb& c)
{
    return "(" + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2]) + ")";
}

class SplineRenderTest : public test::RendererTest {
protected:
    void SetUp() override
    {
        test::DevicePtr device = open_device(kWidth, kHeight, float(kWidth), float(kHeight));
        ASSERT_TRUE(device);
        device_ = device.get();
        devices_.add(device.release());
        effect_.initialise(1, &demo_);
        transform<Vector2ParameterC>(SplineEffectC::kPosition).set_value(0, {160, 120});
        spline_file_.set_importable(&spline_);
    }

    template <typename P>
    P& transform(int index)
    {
        return dynamic_cast<P&>(*effect_.get_parameter_group(0)->get_parameter(index));
    }
    template <typename P>
    P& attribute(int index)
    {
        return dynamic_cast<P&>(*effect_.get_parameter_group(1)->get_parameter(index));
    }

    // The spline as the effect's, at spline time `time` while the effect is at time 0.
    void use_spline(std::vector<SplineKnot> knots, int32_t time)
    {
        spline_.set_knots(std::move(knots));
        effect_.set_main_file(&spline_file_, 0);
        attribute<FileParameterC>(SplineEffectC::kSpline).set_time_offset(0, time);
    }

    test::Pixels frame(int32_t time = 0, float grey = 0.0f)
    {
        return test::draw_one_frame(*device_, test::kClearEverything, ColorC(grey, grey, grey),
                                    [&] { effect_.render(time); });
    }

    DeviceContextC devices_;
    GlDeviceDriver* device_ = nullptr;
    TimeContextC time_{120, 4, 2};
    DemoInterfaceC demo_{nullptr, nullptr, &devices_, &time_};
    SplineImporterC spline_;
    FileHandleC spline_file_;
    SplineEffectC effect_;
};

bool blank(const test::Pixels& pixels)
{
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
            if (pixels.rgb(x, y) != kBlack) return false;
    return true;
}

// The head follows the spline's time in steps of 32 ticks a sixteenth, held at the last knot;
// the ribbon trails it by at most 256 sixteenths, and the eye sits 200 units in front of the
// point 8 sixteenths behind the head.
TEST_P(SplineRenderTest, RibbonAndCameraFollowTheHead)
{
    struct Case {
        const char* name;
        int knots;
        int32_t time;
        size_t rings;    // ribbon rings (0: nothing drawn)
        float camera_x;  // x of the point the eye looks at
    };
    // Knots 10 apart from (5, 7, 3): position k lies at x = 5 + k x 10 / 16.
    const Case cases[] = {
        {"time 0: no ribbon, the eye at the first knot", 10, 0, 0, 5.0f},
        {"10 knots: the head held at the last knot meets the tail", 10, 32 * 400, 0, 5.0f + 136 * 0.625f},
        {"40 knots: the ribbon covers positions 144 to 399", 40, 32 * 400, 256, 5.0f + 392 * 0.625f},
        {"before the start the head compares as unsigned and sits at the end", 40, -32 * 10, 256,
         5.0f + (624 - 8) * 0.625f},
    };
    attribute<IntParameterC>(SplineEffectC::kStripes).set_value(0, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        use_spline(line({5, 7, 3}, {10, 0, 0}, c.knots), c.time);
        const test::Pixels pixels = frame();
        const std::array<float, 16>& view = effect_.get_last_view();
        EXPECT_NEAR(view[12], -c.camera_x, 1e-3);
        EXPECT_NEAR(view[13], -7.0f, 1e-4);
        EXPECT_NEAR(view[14], -203.0f, 1e-4);
        const SplineRibbon& ribbon = effect_.get_ribbon();
        EXPECT_EQ(ribbon.positions().size(), c.rings * 2 * 3);
        // The rings are joined into quads; the last ring's indices are not drawn.
        EXPECT_EQ(ribbon.drawn_index_count(), c.rings > 0 ? (c.rings - 1) * 6 : 0);
        EXPECT_EQ(blank(pixels), c.rings == 0);
        if (c.rings == 0) continue;
        // The ribbon ends 7 sixteenths ahead of the eye's point.
        const float ppu = pixels_per_unit(200.0f, 90.0f);
        EXPECT_NE(pixels.rgb(kCentreX, kCentreY), kBlack);
        EXPECT_NE(pixels.rgb(kCentreX + int(3.5f * ppu), kCentreY), kBlack);
        EXPECT_EQ(pixels.rgb(kCentreX + int(5.5f * ppu), kCentreY), kBlack);
        // The first ring lies 1.25 to the side (-y) of the tail's point.
        EXPECT_NEAR(ribbon.positions()[0], 5.0f + 0.625f * (c.time < 0 ? 368 : 144), 1e-3);
        EXPECT_NEAR(ribbon.positions()[1], 7.0f + 1.25f, 1e-4);
    }
}

// Stripes 2.5 wide with gaps of 2.5, centred on the curve, across its direction and the z axis,
// coloured by that side vector.
TEST_P(SplineRenderTest, StripesLieAcrossTheCurveColouredByTheirSide)
{
    struct Case {
        const char* name;
        Vector3C direction;
        int stripes;
        std::vector<float> lit;  // offsets along the side, in world units
        std::vector<float> dark;
        Rgb colour;
    };
    // Along +x the side is (0, -1, 0); along +y it is (1, 0, 0).
    const Case cases[] = {
        {"one stripe along x", {10, 0, 0}, 1, {0.0f, 1.0f, -1.0f}, {1.6f, -1.6f, 5.0f, -5.0f}, {128, 0, 128}},
        {"two stripes along x", {10, 0, 0}, 2, {2.5f, -2.5f}, {0.0f, 5.0f, -5.0f}, {128, 0, 128}},
        {"five stripes along x",
         {10, 0, 0},
         5,
         {0.0f, 5.0f, -5.0f, 10.0f, -10.0f},
         {2.5f, -2.5f, 7.5f, -7.5f, 12.5f, -12.5f},
         {128, 0, 128}},
        {"one stripe along y", {0, 10, 0}, 1, {0.0f, 1.0f, -1.0f}, {1.6f, -1.6f}, {255, 128, 128}},
    };
    constexpr float kFov = 30.0f;
    attribute<FloatParameterC>(SplineEffectC::kFov).set_value(0, kFov);
    const float ppu = pixels_per_unit(200.0f, kFov);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        attribute<IntParameterC>(SplineEffectC::kStripes).set_value(0, c.stripes);
        use_spline(line({0, 0, 0}, c.direction, 8), 32 * 64);
        const test::Pixels pixels = frame();
        const bool along_x = c.direction.x != 0.0f;
        auto at = [&](float offset) {
            const int d = int(std::lround(offset * ppu));
            // The side of a curve along x is screen y (pointing down), along y screen x.
            return along_x ? pixels.rgb(kCentreX, kCentreY - d) : pixels.rgb(kCentreX + d, kCentreY);
        };
        for (float offset : c.lit)
            EXPECT_TRUE(near_colour(at(offset), c.colour)) << "at " << offset << ": " << text(at(offset));
        for (float offset : c.dark) EXPECT_EQ(at(offset), kBlack) << "at " << offset;
    }
}

TEST_P(SplineRenderTest, CoincidentKnotsGiveNoSideAndNoNumbersThatAreNot)
{
    std::vector<SplineKnot> knots(4, SplineKnot{{1, 1, 1}, {1, 1, 1}, {1, 1, 1}});
    use_spline(knots, 32 * 40);
    EXPECT_TRUE(blank(frame()));
    const SplineRibbon& ribbon = effect_.get_ribbon();
    ASSERT_FALSE(ribbon.positions().empty());
    for (float v : ribbon.positions()) EXPECT_EQ(v, 1.0f);
    for (float v : ribbon.colours()) EXPECT_TRUE(v == 0.5f || v == 1.0f) << v;
}

// A picture replaces the colours; its texels are modulated by black, so a 24-bit picture draws
// the ribbon black, and a 32-bit one keeps alpha times what lies behind.
TEST_P(SplineRenderTest, TextureBlendsOnlyWithAlpha)
{
    struct Case {
        int bits;
        Rgb centre;
    };
    constexpr float kGrey = 128.0f / 255.0f;
    use_spline(line({0, 0, 0}, {10, 0, 0}, 8), 32 * 64);
    for (const Case& c : {Case{24, {0, 0, 0}}, Case{32, {64, 64, 64}}}) {
        SCOPED_TRACE(std::to_string(c.bits) + " bits");
        const size_t bytes = size_t(c.bits / 8);
        std::vector<uint8_t> texels(4 * bytes, 255);
        if (bytes == 4)
            for (size_t i = 3; i < texels.size(); i += 4) texels[i] = 128;
        PngImageC picture;
        ASSERT_TRUE(picture.add_picture(2, 2, c.bits, texels));
        FileHandleC picture_file;
        picture_file.set_importable(&picture);
        attribute<FileParameterC>(SplineEffectC::kTexture).set_file(0, &picture_file);
        const test::Pixels pixels = frame(0, kGrey);
        EXPECT_TRUE(near_colour(pixels.rgb(kCentreX, kCentreY), c.centre, 2)) << text(pixels.rgb(kCentreX, kCentreY));
        EXPECT_EQ(pixels.rgb(kCentreX, 5), (Rgb{128, 128, 128}));
    }
}

// With a scene file the view comes from the chosen camera looking at its target; an index
// past the scene's cameras takes the first one.
TEST_P(SplineRenderTest, SceneCameraReplacesTheFollowingEye)
{
    AseImporterC importer;
    importer.initialise(1, &demo_);
    FileHandleC scene_file;
    scene_file.set_importable(&importer);
    test::StoredScene scene;
    // Camera 0 at (15, 0, 60) looks at (15, 0, 0); camera 1 looks far off the ribbon.
    scene.root.children.resize(4);
    scene.root.children[0].object_index = 0;
    scene.root.children[0].object_type = SceneObjectC::kCamera;
    scene.root.children[0].position = {15, 0, 60};
    scene.root.children[1].position = {15, 0, 0};
    scene.root.children[2].object_index = 1;
    scene.root.children[2].object_type = SceneObjectC::kCamera;
    scene.root.children[2].position = {-500, 0, 60};
    scene.root.children[3].position = {-500, 0, 0};
    test::StoredObject first;
    first.type = SceneObjectC::kCamera;
    first.target = 2;
    test::StoredObject second = first;
    second.target = 4;
    scene.objects = {first, second};
    ASSERT_TRUE(test::load_scene(importer, scene));
    attribute<FileParameterC>(SplineEffectC::kScene).set_file(0, &scene_file);
    // The ribbon runs from x = 10 to x = 24.4 at z = 0.
    use_spline(line({0, 0, 0}, {10, 0, 0}, 4), 32 * 40);
    attribute<IntParameterC>(SplineEffectC::kStripes).set_value(0, 1);
    const float ppu = pixels_per_unit(60.0f, 90.0f);

    struct Case {
        int32_t camera;
        bool sees_ribbon;
    };
    for (const Case& c : {Case{0, true}, Case{1, false}, Case{5, true}}) {
        SCOPED_TRACE("camera " + std::to_string(c.camera));
        attribute<IntParameterC>(SplineEffectC::kCamera).set_value(0, c.camera);
        const test::Pixels pixels = frame();
        EXPECT_EQ(pixels.rgb(kCentreX, kCentreY) != kBlack, c.sees_ribbon);
        if (!c.sees_ribbon) continue;
        EXPECT_NE(pixels.rgb(kCentreX + int(8.0f * ppu), kCentreY), kBlack);
        EXPECT_EQ(pixels.rgb(kCentreX - int(6.0f * ppu), kCentreY), kBlack);
        EXPECT_NEAR(effect_.get_last_view()[12], -15.0f, 1e-4);
    }
}

// Draws the tunnel's squares at `time` itself, turned by `degrees` about z, in the projection
// the effect left.
test::Pixels reference_tunnel(GlDeviceDriver& device, int32_t time, float degrees)
{
    device.clear(7, ColorC(0.0f, 0.0f, 0.0f), 1.0f, 0);
    const double turn = double(degrees) * std::numbers::pi / 180.0;
    const float phase = -float(time % 29) / 29.0f;
    const float sway = 0.5f * float(std::sin(double(time) * 0.002));
    FixedFunction& gl = test::seam();
    gl.matrix_mode(gl::kModelview);
    gl.load_identity();
    gl.color(1, 1, 1, 1);
    gl.enable_client_state(gl::kVertexArray);
    for (int c = -30; c <= 9; ++c) {
        std::array<float, 12> square{};
        for (int k = 0; k < 4; ++k) {
            const double a = k * std::numbers::pi / 2;
            const double x = std::sin(a) + sway;
            const double y = std::cos(a);
            square[size_t(k) * 3] = float(x * std::cos(turn) - y * std::sin(turn));
            square[size_t(k) * 3 + 1] = float(x * std::sin(turn) + y * std::cos(turn));
            square[size_t(k) * 3 + 2] = float(c) + phase;
        }
        gl.vertex_pointer(3, gl::kFloat, 0, square.data());
        gl.draw_arrays(gl::kLineLoop, 0, 4);
    }
    gl.disable_client_state(gl::kVertexArray);
    return test::read_back(device);
}

int differing_pixels(const test::Pixels& a, const test::Pixels& b)
{
    int count = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) count += a.rgb(x, y) != b.rgb(x, y);
    return count;
}

TEST_P(SplineRenderTest, WithoutSplineTheTunnelTurnsWithTime)
{
    constexpr int32_t kTime = 90;
    device_->activate();
    device_->clear(7, ColorC(0.0f, 0.0f, 0.0f), 1.0f, 0);
    ASSERT_TRUE(device_->begin_draw());
    device_->push_state();
    effect_.render(kTime);
    const test::Pixels drawn = test::read_back(*device_);
    const test::Pixels turned = reference_tunnel(*device_, kTime, 90.0f);
    const test::Pixels unturned = reference_tunnel(*device_, kTime, 0.0f);
    device_->pop_state();
    device_->end_draw();

    int lit = 0;
    for (int y = 0; y < drawn.height; ++y)
        for (int x = 0; x < drawn.width; ++x) lit += drawn.rgb(x, y) == Rgb{255, 255, 255};
    ASSERT_GT(lit, 1000);
    // Line rasterisation may differ by a pixel here and there; a wrong turn moves every square.
    EXPECT_LT(differing_pixels(drawn, turned), lit / 50);
    EXPECT_GT(differing_pixels(drawn, unturned), lit / 4);
}

INSTANTIATE_TEST_SUITE_P(Renderers, SplineRenderTest, test::kRenderers, test::renderer_name_of);

}  // namespace
}  // namespace lumivera
