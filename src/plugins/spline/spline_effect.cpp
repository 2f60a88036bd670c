/*
 * Describes, builds and draws the "Simple Spline" effect. The constructor adds pivot transform
 * parameters and ten attributes, each keyed by its AttributeParameter value, which render then
 * reads through get_parameter and value_at. render places the layout rectangle, gives the viewport
 * a perspective into its bounds and, with no spline importer, draws a tunnel of squares. Otherwise
 * it works out the span of ribbon to show from the spline file's time. It then takes the view from
 * a scene camera or follows the ribbon's head, optionally binds a texture, rebuilds ribbon_ and
 * draws it as indexed triangles. ribbon_ and last_view_ keep the last frame for get_ribbon and
 * get_last_view.
 */
#include "plugins/spline/spline_effect.h"

#include "core/result.h"
#include "docfile/chunk_reader.h"
#include "docfile/chunk_writer.h"
#include "params/file_parameter.h"
#include "params/float_parameter.h"
#include "params/int_parameter.h"
#include "params/vector_parameter.h"
#include "plugins/scene3d/ase_importer.h"
#include "plugins/spline/spline_importer.h"
#include "timeline/demo_interface.h"
#include "timeline/device_lookup.h"
#include "timeline/file_handle.h"
#include "timeline/picture_importable.h"

#include "render/fixed_function.h"
#include "render/saved_gl_state.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace lumivera {

namespace {

// A column-major identity; it is the fallback view and the value last_view_ is compared with.
constexpr std::array<float, 16> kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// The layout rectangle the effect covers before its transform.
constexpr float kHalfWidth = 320.0f;
constexpr float kHalfHeight = 240.0f;

void disable_client_arrays(FixedFunction& gl)
{
    // The ribbon and the tunnel point these arrays at ribbon_ data or a local array, so they are
    // switched off before render returns.
    gl.disable_client_state(gl::kVertexArray);
    gl.disable_client_state(gl::kColorArray);
    gl.disable_client_state(gl::kTextureCoordArray);
    gl.disable_client_state(gl::kNormalArray);
}

}  // namespace

const ClassDescriptorC& SplineEffectC::descriptor()
{
    // A function-static descriptor; the effect requires the GL device driver.
    static const SimpleClassDescriptor<SplineEffectC> instance({
        .kind = ClassDescriptorC::kEffect,
        .class_id = kClassId,
        .super_class_id = super_class::kEffect,
        .name = kClassName,
        .description = "Simple Spline effect",
        .extension = nullptr,
        .required_device = class_ids::kGlDeviceDriver,
        .help_file = "res://imagehelp.html",
    });
    return instance;
}

SplineEffectC::SplineEffectC()
{
    add_transform_parameters({.pivot = true});

    ParameterGroupC* a = attributes_group();
    // The third argument is the starting value, for example Aspect 1, Near 0.1, Far 1000 and Fov
    // 90; render's value_at fallbacks repeat these.
    a->add_parameter(new FloatParameterC(a, "Aspect", 1.0f, kAspect, 1, true, 0.01f, 10.0f, 0.01f));
    a->add_parameter(new FloatParameterC(a, "Near", 0.1f, kNear, 1, true, 0.1f, 10000.0f, 0.01f));
    a->add_parameter(new FloatParameterC(a, "Far", 1000.0f, kFar, 1, true, 0.1f, 10000.0f, 0.01f));
    a->add_parameter(new FloatParameterC(a, "Fov", 90.0f, kFov, 1, true, 1.0f, 180.0f, 0.01f));
    // Spline accepts only the spline importer and Scene only the ASE importer; Texture passes an
    // empty ClassId for its importer class.
    a->add_parameter(new FileParameterC(a, "Spline", super_class::kGeometryImportable, class_ids::kSplineImporter,
                                        kSpline, 8, true));
    a->add_parameter(new IntParameterC(a, "Stripes", 5, kStripes, 1, false, 1, 5));
    a->add_parameter(new FileParameterC(a, "Texture", super_class::kPictureImportable, ClassId{}, kTexture, 8, true));
    a->add_parameter(
        new FileParameterC(a, "Scene", super_class::kGeometryImportable, class_ids::kAseImporter, kScene, 8, true));
    a->add_parameter(new IntParameterC(a, "Camera", 0, kCamera, 1, true, 0, 5));
    a->add_parameter(new IntParameterC(a, "ClearDepth", 0, kClearDepth, 1, false, 0, 1));
}

void SplineEffectC::render(int32_t t)
{
    DemoInterfaceC* demo = get_demo_interface();
    if (!demo) return;
    const ParameterGroupC* ag = attributes_group();

    // The untransformed rectangle is 640 by 480 layout units, centred by its half sizes.
    place(placement_at(t), kHalfWidth, kHalfHeight);

    auto* device = graphics_device(demo);
    ViewportC* viewport = viewport_of(device);
    if (!viewport) return;
    const BBox2C& box = bounds();
    // A zero scale flattens the rectangle: there is nothing to project into.
    if (!(box.max.x > box.min.x) || !(box.max.y > box.min.y)) return;
    // The field of view, aspect and clip planes are read at the effect time `t`, not at any file's
    // time.
    viewport->set_perspective(
        box, value_at<FloatParameterC>(ag, kFov, t, 90.0f), value_at<FloatParameterC>(ag, kAspect, t, 1.0f),
        value_at<FloatParameterC>(ag, kNear, t, 0.1f), value_at<FloatParameterC>(ag, kFar, t, 1000.0f));

    // What the device does not track goes back as it was; the model-view matrix goes back to
    // the identity the viewport set up.
    const SavedGlState saved(SavedGlState::kDrawState | SavedGlState::kCullFace);
    FixedFunction& gl = FixedFunction::current();
    // Declared after `saved`, so its destructor runs first and resets the model-view matrix on
    // every return below, including the tunnel and missing-scene exits.
    struct IdentityView {
        FixedFunction& gl;
        ~IdentityView()
        {
            gl.matrix_mode(gl::kModelview);
            gl.load_identity();
        }
    } const identity_view{gl};

    FileHandleC* spline_file = nullptr;
    int32_t spline_time = 0;
    if (auto* spline = dynamic_cast<FileParameterC*>(ag->get_parameter(kSpline)))
        spline->get_file(t, spline_file, spline_time);
    auto* importer = spline_file ? dynamic_cast<SplineImporterC*>(spline_file->get_importable()) : nullptr;
    if (!importer) {
        draw_tunnel(t);
        disable_client_arrays(gl);
        return;
    }
    const std::span<const SplineKnot> knots = importer->get_knots();

    // Depth writes on with LEQUAL and no face culling, so both sides of the ribbon show and
    // overlapping stripes sort by depth.
    gl.depth_mask(true);
    device->enable(gl::kDepthTest);
    gl.depth_func(gl::kLequal);
    gl.switch_off(gl::kCullFace);
    // ClearDepth 1 empties the depth buffer first, so depth left by earlier drawing cannot hide
    // the ribbon.
    if (value_at<IntParameterC>(ag, kClearDepth, t, int32_t{0}) != 0) gl.clear(gl::kDepthBufferBit);

    // The ribbon runs from its tail to its head, which is held at the last knot. Before the
    // start (negative time) the head compares as a huge unsigned number and sits at the end.
    int64_t tail = 0;
    int64_t head = 0;
    if (!knots.empty()) {
        // Every 32 ticks of spline time advance the head one step, and division truncates toward
        // zero. For example, 3200 ticks give e = 100, so head is 100 unless the last knot is
        // nearer. At -64 ticks, e = -2, and uint32_t(-2) is 4294967294, so head becomes `last`.
        const int32_t e = spline_time / 32;
        const int64_t last = (int64_t(knots.size()) - 1) * kSplineSteps;
        // The tail trails the head by at most kMaxRings and never starts before step kSplineSteps;
        // when head is below kSplineSteps, tail ends up past head.
        tail = std::max<int64_t>(int64_t(e) - SplineRibbon::kMaxRings, kSplineSteps);
        head = int64_t(uint32_t(e)) < last ? int64_t(e) : last;
        tail = std::max(tail, head - SplineRibbon::kMaxRings);
    }

    FileHandleC* scene_file = nullptr;
    int32_t scene_time = 0;
    if (auto* scene_parameter = dynamic_cast<FileParameterC*>(ag->get_parameter(kScene)))
        scene_parameter->get_file(t, scene_file, scene_time);
    // The model-view matrix is reset before a view is chosen, so nothing left from an earlier
    // effect leaks into it.
    gl.matrix_mode(gl::kModelview);
    gl.load_identity();
    if (scene_file) {
        auto* scene_importer = dynamic_cast<AseImporterC*>(scene_file->get_importable());
        Scene3DC* scene = scene_importer ? scene_importer->get_scene() : nullptr;
        // A scene file whose importable is not a usable ASE scene stops drawing here; the
        // destructors still restore the GL state.
        if (!scene) return;
        // The scene is brought to its own file time before the camera is chosen, so an animated
        // camera is read where it stands at that time.
        scene_importer->update(scene_time);
        // The identity for a camera without target (or no camera).
        last_view_ = targeted_camera_view(scene->choose_camera(value_at<IntParameterC>(ag, kCamera, t, int32_t{0})))
                         .value_or(kIdentity);
        gl.matrix_mode(gl::kModelview);
        gl.load_identity();
        // Only a real camera view is loaded; a camera without target leaves the matrix at the
        // identity just loaded.
        if (last_view_ != kIdentity) {
            gl.load_matrix(last_view_);
            load_view_with_cull(last_view_);
        }
    } else if (!knots.empty()) {
        // The eye sits behind the point a little way back from the head, looking down -z.
        const Vector3C p = spline_point(knots, std::max<int64_t>(head - kFollowLag, 0));
        gl.translate(-p.x, -p.y, -(p.z + kFollowDistance));
        // The translated matrix is read back from GL so that get_last_view reports the view
        // actually used.
        last_view_ = gl.get_matrix(gl::kModelview);
    } else {
        last_view_ = kIdentity;
    }

    FileHandleC* texture_file = nullptr;
    int32_t texture_time = 0;
    if (auto* texture = dynamic_cast<FileParameterC*>(ag->get_parameter(kTexture)))
        texture->get_file(t, texture_file, texture_time);
    auto* picture = texture_file ? dynamic_cast<PictureImportableC*>(texture_file->get_importable()) : nullptr;
    const bool textured = picture != nullptr;
    bool translucent = false;
    if (picture) {
        picture->update(texture_time);
        // The texture goes on unit 0 with repeat wrapping and nearest filtering.
        picture->bind_texture(device, 0, texture_bind::kRepeat | texture_bind::kNearest);
        device->enable(gl::kTexture2D);
        // Only a 32-bit picture, one with alpha, turns on blending.
        translucent = picture->get_bits_per_pixel() == 32;
    } else {
        device->disable(gl::kTexture2D);
    }
    if (translucent) {
        device->enable(gl::kBlend);
        // The result is the fragment plus the background scaled by the fragment's alpha.
        gl.blend_func(gl::kOne, gl::kSrcAlpha);
    } else {
        device->disable(gl::kBlend);
    }

    // The ribbon is rebuilt every frame from tail to head with the current stripe count.
    ribbon_.build(knots, tail, head, value_at<IntParameterC>(ag, kStripes, t, int32_t{5}), textured);
    gl.disable_client_state(gl::kNormalArray);
    // Textured stripes use texture coordinates under a constant black colour; untextured stripes
    // use the ribbon's per-vertex colours.
    if (textured) {
        gl.disable_client_state(gl::kColorArray);
        gl.enable_client_state(gl::kTextureCoordArray);
        gl.tex_coord_pointer(2, gl::kFloat, 0, ribbon_.texture_coordinates().data());
        gl.color(0.0f, 0.0f, 0.0f, 1.0f);
    } else {
        gl.disable_client_state(gl::kTextureCoordArray);
        gl.enable_client_state(gl::kColorArray);
        gl.color_pointer(4, gl::kFloat, 0, ribbon_.colours().data());
    }
    gl.enable_client_state(gl::kVertexArray);
    gl.vertex_pointer(3, gl::kFloat, 0, ribbon_.positions().data());
    // With no indices built, the draw call is skipped.
    if (const size_t drawn = ribbon_.drawn_index_count(); drawn > 0)
        gl.draw_elements(gl::kTriangles, int(drawn), ribbon_.indices().data());

    // Depth testing, depth writes, blending, culling and lighting are switched off for what draws
    // next.
    gl.switch_off(gl::kCullFace);
    device->disable(gl::kDepthTest);
    gl.depth_mask(false);
    device->disable(gl::kBlend);
    gl.switch_off(gl::kLighting);
    // 2D texturing stays as the texture choice left it (the device knows).
    disable_client_arrays(gl);
}

void SplineEffectC::draw_tunnel(int32_t t)
{
    FixedFunction& gl = FixedFunction::current();
    gl.matrix_mode(gl::kModelview);
    gl.load_identity();
    gl.enable_client_state(gl::kVertexArray);
    // The tunnel turns one degree about z per tick.
    gl.rotate(float(t), 0.0f, 0.0f, 1.0f);
    // The squares creep along z, starting over every 29 ticks, and sway sideways.
    const float phase = -float(t % 29) * 0.034482758f;
    // The whole tunnel sways between -0.5 and 0.5 in x.
    const float sway = 0.5f * float(std::sin(double(t) * 0.002));
    constexpr float kStep = float(std::numbers::pi / 8.0);
    // Forty squares, from z = -30 to z = 9.
    for (int c = -30; c <= 9; ++c) {
        std::array<float, 12> square{};
        float angle = 0.0f;
        for (size_t corner = 0; corner < 4; ++corner) {
            square[corner * 3] = float(std::sin(double(angle))) + sway;
            square[corner * 3 + 1] = float(std::cos(double(angle)));
            square[corner * 3 + 2] = float(c) + phase;
            // Four steps of pi/8 make a quarter turn, so the corners lie at 0, 90, 180 and 270
            // degrees on a unit circle: a diamond shifted by the sway.
            for (int step = 0; step < 4; ++step) angle += kStep;
        }
        gl.color(1.0f, 1.0f, 1.0f, 1.0f);
        gl.vertex_pointer(3, gl::kFloat, 0, square.data());
        // The square is drawn at once, while the local array the vertex pointer refers to is still
        // alive.
        gl.draw_arrays(gl::kLineLoop, 0, 4);
    }
    // Disabled here so the pointer to the loop's local array is not left in use.
    gl.disable_client_state(gl::kVertexArray);
}

}  // namespace lumivera
