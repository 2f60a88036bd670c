/*
 * Registers the Simple Engine effect, builds its parameters and renders it. Each frame it places
 * the effect's rectangle over the viewport's visible area and sets a perspective projection shaped
 * to that rectangle. It then gets the 3D scene from the file that the Model parameter chooses,
 * through that file's importer, and updates the importer to the file's own time. Finally it loads
 * the chosen camera's view and draws the scene with depth testing in one pass, or two when the
 * scene asks for a second. A scoped object saves the GL draw state around the drawing and restores
 * it on return.
 */
#include "plugins/scene3d/simple_engine_effect.h"

#include "core/result.h"
#include "docfile/chunk_reader.h"
#include "docfile/chunk_writer.h"
#include "params/file_parameter.h"
#include "params/float_parameter.h"
#include "params/int_parameter.h"
#include "params/vector_parameter.h"
#include "plugins/scene3d/ase_importer.h"
#include "timeline/demo_interface.h"
#include "timeline/device_lookup.h"
#include "timeline/file_handle.h"

#include "render/fixed_function.h"
#include "render/saved_gl_state.h"

#include <bit>
#include <cmath>

namespace lumivera {

namespace {

// The fixed factor on the rectangle's aspect, exactly as stored in single precision.
constexpr float kAspectFactor = std::bit_cast<float>(uint32_t{0x3F19999Au});

// The view of a camera without a target: rows X, -Z and Y of its world matrix, each with its
// translation, so the camera looks along its own Y axis with Z up.
std::array<float, 16> axis_view(const std::array<float, 16>& w)
{
    // Filled column-major: m[0], m[4] and m[8] make the first row from the world matrix's first
    // column, the second row is its third column negated, and the third row is its second column.
    // Each of m[12] to m[14] is minus that row dotted with the camera position w[12..14], which
    // brings the camera to the origin.
    std::array<float, 16> m{};
    m[0] = w[0];
    m[4] = w[1];
    m[8] = w[2];
    m[12] = -(w[12] * w[0] + w[13] * w[1] + w[14] * w[2]);
    m[1] = -w[8];
    m[5] = -w[9];
    m[9] = -w[10];
    m[13] = w[12] * w[8] + w[13] * w[9] + w[14] * w[10];
    m[2] = w[4];
    m[6] = w[5];
    m[10] = w[6];
    m[14] = -(w[12] * w[4] + w[13] * w[5] + w[14] * w[6]);
    m[15] = 1.0f;
    return m;
}

void load_camera_view(FixedFunction& gl, SceneNodeC* camera_node)
{
    // The modelview is reset first, so a missing camera node leaves the identity view.
    gl.matrix_mode(gl::kModelview);
    gl.load_identity();
    if (!camera_node) return;
    // A camera with a reachable target gets the look-at view; any other camera gets the view built
    // from its own axes.
    if (const auto view = targeted_camera_view(camera_node))
        gl.load_matrix(*view);
    else
        gl.load_matrix(axis_view(camera_node->world_matrix));
}

}  // namespace

const ClassDescriptorC& SimpleEngineEffectC::descriptor()
{
    // The local static is built once, on the first call.
    static const SimpleClassDescriptor<SimpleEngineEffectC> instance({
        .kind = ClassDescriptorC::kEffect,
        .class_id = kClassId,
        .super_class_id = super_class::kEffect,
        .name = "",
        .description = "",
        .required_device = class_ids::kGlDeviceDriver,
        .author = "",
        .rights_notice = "",
        .url = "",
    });
    return instance;
}

SimpleEngineEffectC::SimpleEngineEffectC()
{
    add_transform_parameters({.pivot = true});

    ParameterGroupC* a = attributes_group();
    a->add_parameter(new FloatParameterC(a, "Aspect", 1.0f, kAspect, 1, true, 0.01f, 10.0f, 0.01f));
    a->add_parameter(new FloatParameterC(a, "Near", 0.1f, kNear, 1, true, 0.1f, 10000.0f, 0.01f));
    a->add_parameter(new FloatParameterC(a, "Far", 1000.0f, kFar, 1, true, 0.1f, 10000.0f, 0.01f));
    a->add_parameter(new FloatParameterC(a, "Fov", 90.0f, kFov, 1, true, 1.0f, 180.0f, 0.01f));
    a->add_parameter(
        new FileParameterC(a, "Model", super_class::kGeometryImportable, class_ids::kAseImporter, kModel, 8, true));
    // The value indexes the scene's camera list; values past the end of that list fall back to the
    // first camera found depth-first.
    a->add_parameter(new IntParameterC(a, "Camera", 0, kCamera, 1, true, 0, 5));
}

void SimpleEngineEffectC::render(int32_t t)
{
    DemoInterfaceC* demo = get_demo_interface();
    // Without a demo interface or a viewport, nothing is drawn.
    if (!demo) return;
    const ParameterGroupC* ag = attributes_group();

    const Matrix2C transform = placement_at(t);

    auto* device = graphics_device(demo);
    ViewportC* viewport = viewport_of(device);
    if (!viewport) return;

    const BBox2C& visible = viewport->get_visible_rect();
    // abs keeps the size positive even when the visible rectangle's max lies below its min.
    const float w = std::abs(visible.max.x - visible.min.x);
    const float h = std::abs(visible.max.y - visible.min.y);
    place(transform, w * 0.5f, h * 0.5f);
    const BBox2C& box = bounds();
    const float box_width = box.max.x - box.min.x;
    const float box_height = box.max.y - box.min.y;
    // A zero scale flattens the rectangle: there is nothing to project into.
    if (!(box_width > 0.0f) || !(box_height > 0.0f)) return;

    const float fov = value_at<FloatParameterC>(ag, kFov, t, 90.0f);
    const float aspect_setting = value_at<FloatParameterC>(ag, kAspect, t, 1.0f);
    const float far = value_at<FloatParameterC>(ag, kFar, t, 1000.0f);
    const float near = value_at<FloatParameterC>(ag, kNear, t, 0.1f);
    // For example, a 640 by 480 rectangle with Aspect 1 gives 640 / 480 ≈ 1.333 times
    // kAspectFactor.
    const float aspect = (box_width / box_height) * kAspectFactor * aspect_setting;
    viewport->set_perspective(box, fov, aspect, near, far);

    FileHandleC* file = nullptr;
    int32_t file_time = 0;
    // A parameter that is not a file parameter, or one without a file, leaves file null and the
    // render ends below; file_time is the file's own time.
    if (auto* model = dynamic_cast<FileParameterC*>(ag->get_parameter(kModel))) model->get_file(t, file, file_time);
    auto* importer = file ? dynamic_cast<AseImporterC*>(file->get_importable()) : nullptr;
    Scene3DC* scene = importer ? importer->get_scene() : nullptr;
    if (!scene) return;
    // The importer is updated to the file's own time before the camera is chosen and its matrices
    // are read.
    importer->update(file_time);

    // The draw state is restored when saved goes out of scope, on every return below this line.
    const SavedGlState saved(SavedGlState::kDrawState);
    FixedFunction& gl = FixedFunction::current();
    load_camera_view(gl, scene->choose_camera(value_at<IntParameterC>(ag, kCamera, t, int32_t{0})));

    gl.color(1.0f, 1.0f, 1.0f, 1.0f);
    gl.depth_func(gl::kLequal);
    gl.depth_range(0.0f, 1.0f);
    gl.depth_mask(true);
    gl.switch_on(gl::kDepthTest);
    scene->draw(0);
    // Pass 1 runs only when the scene asks for it, after every pass-0 batch is in the depth
    // buffer.
    if (scene->needs_second_pass) scene->draw(1);
    // Depth testing and depth writes are turned off, and the modelview is left at identity for
    // whatever draws next.
    gl.switch_off(gl::kDepthTest);
    gl.depth_mask(false);
    gl.matrix_mode(gl::kModelview);
    gl.load_identity();
}

}  // namespace lumivera
