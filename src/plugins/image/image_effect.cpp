#include "plugins/image/image_effect.h"

#include "core/device_context.h"
#include "core/device_driver.h"
#include "core/result.h"
#include "core/viewport.h"
#include "docfile/chunk_reader.h"
#include "docfile/chunk_writer.h"
#include "params/color_parameter.h"
#include "params/file_parameter.h"
#include "params/float_parameter.h"
#include "params/int_parameter.h"
#include "params/link_parameter.h"
#include "params/parameter_group.h"
#include "params/vector_parameter.h"
#include "plugins/image/png_image.h"
#include "plugins/spectrum/audio_spectrum.h"
#include "timeline/demo_interface.h"
#include "timeline/device_lookup.h"
#include "timeline/file_handle.h"
#include "timeline/layer.h"
#include "timeline/picture_importable.h"
#include "timeline/time_segment_list.h"

#include "render/fixed_function.h"
#include "render/saved_gl_state.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <string>

namespace lumivera {

namespace {

// Chunks of the effect's level: its base data and two groups; older documents kept the base
// data under 0x1000 and stored the groups as lists of parameter chunks.
constexpr uint32_t kBaseChunkOld = 0x1000;
constexpr uint32_t kOldTransformChunk = 0x3000;
constexpr uint32_t kOldAttributesChunk = 0x4000;
// Inside the older group chunks, the group's own data.
constexpr uint32_t kOldGroupChunk = 0x1000;

constexpr Vector2C kZero2{0.0f, 0.0f};
constexpr Vector2C kOne2{1.0f, 1.0f};
// Half the side of the square drawn when there is no picture.
constexpr float kNoPictureHalfSide = 25.0f;
// 1/32767 as the float the jitter multiplies by.
constexpr float kRandomScale = 3.0518509e-05f;

// Whether `rect` is a part of its texture other than the whole.
bool is_part_of_texture(const BBox2C& rect)
{
    const bool whole = rect.min.x == 0.0f && rect.min.y == 0.0f && rect.max.x == 1.0f && rect.max.y == 1.0f;
    return !whole && rect.max.x > rect.min.x && rect.max.y > rect.min.y;
}

void add_labels(IntParameterC* parameter, std::initializer_list<const char*> labels)
{
    int32_t key = 0;
    for (const char* text : labels) parameter->add_label(key++, text);
    parameter->set_range(0, key - 1);
}

}  // namespace

const ClassDescriptorC& ImageEffectC::descriptor()
{
    static const SimpleClassDescriptor<ImageEffectC> instance({
        .kind = ClassDescriptorC::kEffect,
        .class_id = kClassId,
        .super_class_id = super_class::kEffect,
        .name = kClassName,
        .description = "Image Effect",
        .extension = nullptr,
        .required_device = class_ids::kGlDeviceDriver,
        .help_file = "res://ImageHelp.html",
    });
    return instance;
}

ImageEffectC::ImageEffectC()
{
    add_transform_parameters({.pivot = true, .rotation = true});

    ParameterGroupC* a = attributes_group();
    a->add_parameter(new FileParameterC(a, "Image", super_class::kPictureImportable, ClassId{}, kImage, 8, true));
    a->add_parameter(new Vector2ParameterC(a, "Scale", kOne2, kTextureScale, 33, true, kZero2, kZero2, 0.01f));
    a->add_parameter(new Vector2ParameterC(a, "Offset", kZero2, kOffset, 1281, true, kZero2, kZero2, 0.1f));
    auto* wrap = new IntParameterC(a, "Wrap", 0, kWrap, 2, true, 0, 0);
    add_labels(wrap, {"Clamp", "Repeat"});
    a->add_parameter(wrap);
    auto* resample = new IntParameterC(a, "Resample", 0, kResample, 2, true, 0, 0);
    add_labels(resample, {"Bilinear", "Nearest"});
    a->add_parameter(resample);
    ColorC white(1.0f, 1.0f, 1.0f);
    white.a = 1.0f;
    a->add_parameter(new ColorParameterC(a, "Color", white, kColor, 8192, true));
    a->add_parameter(new FloatParameterC(a, "Opacity", 1.0f, kOpacity, 33, true, 0.0f, 1.0f, 0.01f));
    auto* blend = new IntParameterC(a, "Blend", 0, kBlend, 2, true, 0, 0);
    add_labels(blend, {"Normal", "Replace", "Add", "Mult", "Sub", "Lighten", "Darken"});
    a->add_parameter(blend);
    a->add_parameter(new LinkParameterC(a, "Mask", class_ids::kMaskEffectCategory, ClassId{}, kMask, 2048));
    auto* band = new IntParameterC(a, "Band", 0, kBand, 2, true, 0, 0);
    add_labels(band, {"Band 0", "Band 1", "Band 2", "Band 3", "Band 4", "Band 5", "Band 6", "Band 7"});
    a->add_parameter(band);
    a->add_parameter(new FloatParameterC(a, "Band Amount", 0.0f, kBandAmount, 33, true, 0.0f, 1.0f, 0.01f));
    a->add_parameter(new FloatParameterC(a, "Jitter Amount", 0.0f, kJitter, 1, true, 0.0f, 0.0f, 0.01f));
    a->add_parameter(new FloatParameterC(a, "Jitter Amount (scale)", 0.0f, kScaleJitter, 1, true, 0.0f, 0.0f, 0.01f));
    a->add_parameter(new FloatParameterC(a, "Zoom speed", 0.0f, kZoomSpeed, 1, true, 0.0f, 0.0f, 0.01f));
}

ObjectC* ImageEffectC::create()
{
    return new (std::nothrow) ImageEffectC();
}

int ImageEffectC::notify_changed(EditableObjectC* changed, uint32_t detail)
{
    (void)changed;
    (void)detail;
    return 0;
}

int ImageEffectC::save(ChunkWriterC& writer)
{
    return save_layout(writer, kChunks);
}

int ImageEffectC::load(ChunkReaderC& reader)
{
    return for_each_chunk(reader, [&](uint32_t id, uint32_t version) -> int {
        if (version != 1) return kOk;
        switch (id) {
        // The older layout's results are not checked: what it could not read keeps its defaults.
        case kBaseChunkOld: EffectC::load(reader); return kOk;
        case kOldTransformChunk: load_old_transform(reader); return kOk;
        case kOldAttributesChunk: return load_old_attributes(reader);
        default: return load_layout_chunk(reader, kChunks, BaseData::kUnchecked, id, version);
        }
    });
}

int ImageEffectC::load_old_transform(ChunkReaderC& reader)
{
    // The parameters' own results are not checked in this layout; only the walk's are.
    return for_each_chunk(reader, [&](uint32_t id, uint32_t version) -> int {
        if (version != 1) return kOk;
        if (id == kOldGroupChunk) {
            transform_group()->ParameterGroupBaseC::load(reader);
        } else if (id >= 0x2000 && id <= 0x5000 && (id & 0xFFF) == 0) {
            // 0x2000 position, 0x3000 pivot, 0x4000 rotation, 0x5000 scale.
            if (ParameterC* parameter = transform_group()->get_parameter(int(id >> 12) - 2)) parameter->load(reader);
        }
        return kOk;
    });
}

int ImageEffectC::load_old_attributes(ChunkReaderC& reader)
{
    return for_each_chunk(reader, [&](uint32_t id, uint32_t version) -> int {
        if (version != 1) return kOk;
        ParameterC* parameter = nullptr;
        switch (id) {
        // The group's base data is not checked, as in the newer layout.
        case kOldGroupChunk: attributes_group()->ParameterGroupBaseC::load(reader); return kOk;
        case 0x3000: parameter = attributes_group()->get_parameter(kBlend); break;
        case 0x4000: parameter = attributes_group()->get_parameter(kResample); break;
        case 0x7000: parameter = attributes_group()->get_parameter(kColor); break;
        case 0x8000: parameter = attributes_group()->get_parameter(kImage); break;
        default: break;
        }
        return parameter ? parameter->load(reader) : int(kOk);
    });
}

void ImageEffectC::set_main_file(FileHandleC* file, int32_t time)
{
    set_file_attribute(kImage, file, time);
}

ParameterC* ImageEffectC::get_default_parameter(int aspect)
{
    switch (aspect) {
    case 1: return transform_group()->get_parameter(kPosition);
    case 2: return transform_group()->get_parameter(kRotation);
    case 3: return transform_group()->get_parameter(kScale);
    case 4: return transform_group()->get_parameter(kPivot);
    default: return nullptr;
    }
}

int ImageEffectC::next_random()
{
    // The classic C library generator: 0 to 32767.
    random_state_ = random_state_ * 1103515245u + 12345u;
    return int((random_state_ >> 16) & 0x7FFF);
}

void ImageEffectC::render(int32_t t)
{
    DemoInterfaceC* demo = get_demo_interface();
    if (!demo) return;
    DeviceContextC* devices = demo->get_device_context();
    TimeContextC* time_context = demo->get_time_context();
    const ParameterGroupC* tg = transform_group();
    const ParameterGroupC* ag = attributes_group();

    // The transform and the animated attributes at this time.
    Vector2C position = value_at<Vector2ParameterC>(tg, kPosition, t, kZero2);
    const Vector2C pivot = value_at<Vector2ParameterC>(tg, kPivot, t, kZero2);
    const float rotation = value_at<FloatParameterC>(tg, kRotation, t, 0.0f);
    Vector2C scale = value_at<Vector2ParameterC>(tg, kScale, t, kOne2);
    const int32_t band = value_at<IntParameterC>(ag, kBand, t, int32_t{0});
    const float band_amount = value_at<FloatParameterC>(ag, kBandAmount, t, 0.0f);
    const float jitter = value_at<FloatParameterC>(ag, kJitter, t, 0.0f);
    const float scale_jitter = value_at<FloatParameterC>(ag, kScaleJitter, t, 0.0f);
    const float zoom_speed = value_at<FloatParameterC>(ag, kZoomSpeed, t, 0.0f);

    // Jitter moves the position and grows the scale by random amounts, the axes drawn apart.
    if (jitter > 0.0f) {
        const float first = float(next_random()) * kRandomScale - 0.5f;
        const float second = float(next_random()) * kRandomScale - 0.5f;
        position.y += first * jitter;
        position.x += second * jitter;
    }
    if (scale_jitter > 0.0f) {
        const float first = float(next_random()) * kRandomScale;
        const float second = float(next_random()) * kRandomScale;
        const float k = float(double(scale_jitter) * 0.01);
        scale.x += second * k;
        scale.y += first * k;
    }

    // Moved by the pivot, turned, scaled, then moved to the position.
    Matrix2C to_pivot, turn, sized, placed;
    to_pivot.set_translation(pivot.x, pivot.y);
    turn.set_rotation(rotation * kDegreesToRadians);
    sized.set_scaling(scale.x, scale.y);
    placed.set_translation(position.x, position.y);
    const Matrix2C transform = to_pivot * turn * sized * placed;

    // The picture at this time gives the rectangle its size (a small square without one).
    FileHandleC* file = nullptr;
    int32_t file_time = 0;
    if (auto* image = dynamic_cast<FileParameterC*>(ag->get_parameter(kImage))) image->get_file(t, file, file_time);
    PictureImportableC* picture = file ? dynamic_cast<PictureImportableC*>(file->get_importable()) : nullptr;
    float hw = kNoPictureHalfSide;
    float hh = kNoPictureHalfSide;
    if (picture) {
        picture->update(file_time);
        hw = picture->get_width() * 0.5f;
        hh = picture->get_height() * 0.5f;
    }

    // The corners and bounds that hit tests answer from until the next render.
    place(transform, hw, hh);

    // How the picture is sampled, coloured and blended.
    Vector2C texture_scale = value_at<Vector2ParameterC>(ag, kTextureScale, t, kOne2);
    const Vector2C offset = value_at<Vector2ParameterC>(ag, kOffset, t, kZero2);
    const int32_t wrap = value_at<IntParameterC>(ag, kWrap, t, int32_t{0});
    const int32_t resample = value_at<IntParameterC>(ag, kResample, t, int32_t{0});
    ColorC color = value_at<ColorParameterC>(ag, kColor, t, ColorC(1.0f, 1.0f, 1.0f));
    float opacity = value_at<FloatParameterC>(ag, kOpacity, t, 1.0f);
    const int32_t blend = value_at<IntParameterC>(ag, kBlend, t, int32_t{0});

    // Nothing to draw on without a device and its viewport.
    auto* device = graphics_device(devices);
    ViewportC* viewport = viewport_of(device);
    if (!device || !viewport) return;

    // The opacity pulses with the spectrum band's level at the demo's time.
    if (band_amount > 0.0f) {
        auto* spectrum = find_device<AudioSpectrumC>(devices, class_ids::kAudioSpectrum);
        if (spectrum && spectrum->get_band_count() != 0) {
            int32_t demo_time = t;
            if (LayerC* layer = get_layer(); layer && layer->get_time_segments())
                demo_time += layer->get_time_segments()->get_offset();
            if (get_time_segments()) demo_time += get_time_segments()->get_offset();
            spectrum->update(demo_time, time_context);
            const float v = spectrum->get_band_value(band);
            opacity = (v * band_amount + (1.0f - band_amount)) * opacity;
        }
    }

    // The rectangle's bounds in layout units fill the projection.
    const BBox2C& box = bounds();
    viewport->set_ortho(box, box.min.x, box.max.x, box.max.y, box.min.y, -1.0f, 1.0f);

    // Wrap and filter of the texture, and the colour with the opacity in its alpha.
    const uint32_t flags = (wrap == 0 ? texture_bind::kClamp : texture_bind::kRepeat) |
                           (resample == 0 ? texture_bind::kBilinear : texture_bind::kNearest);
    if (opacity < 1.0f) color.a = opacity * color.a;
    last_bind_flags_ = flags;
    last_color_ = {color.r, color.g, color.b, color.a};

    // Texture coordinates: offset, zoom and texture scale about the centre.
    const float ox = hw != 0.0f ? offset.x / (2.0f * hw) : 0.0f;
    const float oy = hh != 0.0f ? offset.y / (2.0f * hh) : 0.0f;
    uint32_t period = 0;
    if (zoom_speed > 0.0f) {
        const float z = float(t) * (1.0f / 2048.0f) * zoom_speed;
        // Before the start (negative local time) the periods count backwards; the picture
        // counter wraps like an unsigned number.
        const double whole = std::floor(double(z));
        const bool representable = whole > -1e15 && whole < 1e15;
        const int64_t n = representable ? int64_t(whole) : 0;
        period = uint32_t(n);
        const float f = (float(n) - z + 1.0f) * 0.5f;
        texture_scale.x = f * texture_scale.x;
        texture_scale.y = f * texture_scale.y;
    }
    const std::array<Vector2C, 4> unit{Vector2C{0, 0}, Vector2C{1, 0}, Vector2C{1, 1}, Vector2C{0, 1}};
    for (size_t i = 0; i < unit.size(); ++i) {
        texture_coordinates_[i] = {(unit[i].x - 0.5f - ox) * texture_scale.x + 0.5f,
                                   (unit[i].y - 0.5f - oy) * texture_scale.y + 0.5f};
    }
    // A picture drawn into a texture larger than itself (a render buffer padded to a power of two)
    // fills only part of it: the coordinates go to that part. A whole texture maps as it is.
    if (picture) map_to_used_part(picture->get_info());

    // The quad goes over what is drawn, without depth test or depth writes, blended as the
    // Normal blend says (the other blends draw nothing); texturing ends off and depth writes on.
    FixedFunction& gl = FixedFunction::current();
    device->disable(gl::kDepthTest);
    gl.depth_mask(false);
    if (blend == kBlendNormal) {
        const SavedGlState saved(SavedGlState::kDrawState);
        if (picture) {
            if (auto* sequence = dynamic_cast<PngImageC*>(picture); sequence && sequence->get_picture_count() > 0)
                sequence->set_current_picture(int(period % uint32_t(sequence->get_picture_count())));
            picture->bind_texture(device, 0, flags);
            device->enable(gl::kTexture2D);
        }
        device->disable(gl::kScissorTest);
        device->enable(gl::kBlend);
        gl.blend_func(gl::kSrcAlpha, gl::kOneMinusSrcAlpha);
        gl.color(color.r, color.g, color.b, color.a);
        gl.vertex_pointer(2, gl::kFloat, 0, get_corners().data());
        gl.enable_client_state(gl::kVertexArray);
        if (picture) {
            gl.tex_coord_pointer(2, gl::kFloat, 0, texture_coordinates_.data());
            gl.enable_client_state(gl::kTextureCoordArray);
        } else {
            gl.disable_client_state(gl::kTextureCoordArray);
        }
        gl.draw_arrays(gl::kTriangleFan, 0, 4);
        gl.disable_client_state(gl::kVertexArray);
        if (picture) gl.disable_client_state(gl::kTextureCoordArray);
        device->disable(gl::kBlend);
    }
    device->disable(gl::kTexture2D);
    gl.depth_mask(true);
}

void ImageEffectC::map_to_used_part(const BBox2C& used)
{
    if (!is_part_of_texture(used)) return;
    const Vector2C size{used.max.x - used.min.x, used.max.y - used.min.y};
    for (Vector2C& coordinate : texture_coordinates_)
        coordinate = {used.min.x + coordinate.x * size.x, used.min.y + coordinate.y * size.y};
}

}  // namespace lumivera
