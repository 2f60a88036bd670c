/*
 * Draws the composition of a "Scene" file inside a rectangle of the outer layout. The constructor
 * adds the transform parameters and the "Scene" and "Clear Layout" attributes, at the indices the
 * header's enums name. render places a rectangle the size of the nested picture through "Position"
 * and "Scale", or a small square when there is no scene. It then maps the viewport's layout and
 * visible rectangle into nested coordinates and draws the nested composition at the file's time.
 * Last, it gives the viewport back its own rectangles.
 */
#include "plugins/scene/scene_effect.h"

#include "core/result.h"
#include "docfile/chunk_reader.h"
#include "docfile/chunk_writer.h"
#include "params/file_parameter.h"
#include "params/int_parameter.h"
#include "params/vector_parameter.h"
#include "plugins/scene/nested_render.h"
#include "plugins/scene/scene.h"
#include "timeline/composition.h"
#include "timeline/demo_interface.h"
#include "timeline/device_lookup.h"
#include "timeline/file_handle.h"

#include <cmath>
#include <new>

namespace lumivera {

namespace {

// Zero translation and unit scaling, the values handed to value_at with "Position" and "Scale".
constexpr Vector2C kZero2{0.0f, 0.0f};
constexpr Vector2C kOne2{1.0f, 1.0f};
// Half side of the square placed when there is no scene.
constexpr float kNoSceneHalfSide = 25.0f;

}  // namespace

const ClassDescriptorC& SceneEffectC::descriptor()
{
    static const SimpleClassDescriptor<SceneEffectC> instance({
        .kind = ClassDescriptorC::kEffect,
        .class_id = kClassId,
        .super_class_id = super_class::kEffect,
        .name = "Scene Effect",
        .description = "Scene Effect",
        .url = "help://create_scene.html",
        .help_file = "int://SceneEffect.html",
    });
    return instance;
}

SceneEffectC::SceneEffectC()
{
    add_transform_parameters({});

    ParameterGroupC* a = attributes_group();
    // The "Scene" parameter takes only files whose importable class is class_ids::kScene.
    a->add_parameter(new FileParameterC(a, "Scene", ClassId{}, class_ids::kScene, kScene, 8, true));
    // An integer switch from 0 to 1, stepped by 1 and labelled "Off" and "On".
    auto* clear = new IntParameterC(a, "Clear Layout", 1, kClearLayout, 2, true, 0, 1);
    clear->set_increment(1.0f);
    clear->add_label(1, "On");
    clear->add_label(0, "Off");
    a->add_parameter(clear);
}

void SceneEffectC::render(int32_t t)
{
    DemoInterfaceC* demo = get_demo_interface();
    if (!demo) return;
    const ParameterGroupC* tg = transform_group();
    const ParameterGroupC* ag = attributes_group();

    const Vector2C position = value_at<Vector2ParameterC>(tg, kPosition, t, kZero2);
    const Vector2C scale = value_at<Vector2ParameterC>(tg, kScale, t, kOne2);
    Matrix2C sized, placed;
    sized.set_scaling(scale.x, scale.y);
    placed.set_translation(position.x, position.y);
    // Combines the scaling with the translation into the one matrix that place receives.
    const Matrix2C transform = sized * placed;

    FileHandleC* file = nullptr;
    int32_t file_time = 0;
    // file stays null and file_time stays 0 when the parameter is not a FileParameterC or holds no
    // file at `t`.
    if (auto* scene = dynamic_cast<FileParameterC*>(ag->get_parameter(kScene))) scene->get_file(t, file, file_time);
    auto* scene = file ? dynamic_cast<SceneC*>(file->get_importable()) : nullptr;
    const CompositionC* nested = scene ? scene->get_composition() : nullptr;
    // A 640 x 480 nested picture gives half sizes 320 and 240; with no composition both are
    // kNoSceneHalfSide, a 50 x 50 square.
    const float half_width = nested ? float(nested->get_width()) * 0.5f : kNoSceneHalfSide;
    const float half_height = nested ? float(nested->get_height()) * 0.5f : kNoSceneHalfSide;
    // Placing comes before the early return, so the rectangle exists and has bounds even when
    // nothing is drawn into it.
    place(transform, half_width, half_height);
    if (!nested) return;

    auto* device = graphics_device(demo);
    ViewportC* viewport = viewport_of(device);
    if (!viewport) return;

    // A flat rectangle or an empty picture has no scale to fit into; a nested length of 0 or
    // less has no time to wrap into.
    const BBox2C& box = bounds();
    const float box_width = std::fabs(box.max.x - box.min.x);
    const float box_height = std::fabs(box.max.y - box.min.y);
    const float width = float(nested->get_width());
    const float height = float(nested->get_height());
    if (!(box_width > 0.0f) || !(box_height > 0.0f) || !std::isfinite(box_width) || !std::isfinite(box_height) ||
        !(width > 0.0f) || !(height > 0.0f) || nested->get_length() <= 0)
        return;

    const BBox2C visible = viewport->get_visible_rect();
    const BBox2C layout = viewport->get_layout();
    // These factors turn outer units into nested ones. A box 320 wide over a 640-wide picture
    // gives sx = 2, so a point 10 right of box.min.x maps to x = 20.
    const float sx = width / box_width;
    const float sy = height / box_height;
    auto to_nested = [&](const Vector2C& p) { return Vector2C{(p.x - box.min.x) * sx, (p.y - box.min.y) * sy}; };
    const BBox2C nested_layout(to_nested(layout.min), to_nested(layout.max));
    // The visible rectangle in nested coordinates is clipped to the nested picture, 0..width by
    // 0..height.
    const BBox2C nested_visible =
        BBox2C({0.0f, 0.0f}, {width, height}).clipped(BBox2C(to_nested(visible.min), to_nested(visible.max)));
    viewport->set_visible_rect(nested_visible);
    viewport->set_layout(nested_layout);
    // Clearing the nested layout needs a device interface no device of this system offers.
    render_nested(*nested, file_time);
    // The outer rectangles are put back after drawing; without this, the layers drawn after this
    // effect would use nested coordinates.
    viewport->set_visible_rect(visible);
    viewport->set_layout(layout);
}

}  // namespace lumivera
