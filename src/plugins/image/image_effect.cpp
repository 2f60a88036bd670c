#include "plugins/image/image_effect.h"

#include "core/demo_interface.h"
#include "core/device_context.h"
#include "core/device_driver.h"
#include "core/picture_importable.h"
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
#include "timeline/file_handle.h"
#include "timeline/layer.h"
#include "timeline/time_segment_list.h"

#include <GLES/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <string>

namespace lumivera {

namespace {

constexpr Vector2C kZero2{0.0f, 0.0f};
constexpr Vector2C kOne2{1.0f, 1.0f};
// Half the side of the square drawn when there is no picture.
constexpr float kNoPictureHalfSide = 25.0f;
// 1/32767 as the float the jitter multiplies by.
constexpr float kRandomScale = 3.0518509e-05f;

// Value of the parameter at `index` of `group` when it has the expected type; `fallback`
// otherwise (a group always holds its parameters, but a value is never worth a crash).
template <typename Parameter, typename Value>
Value value_at(const ParameterGroupC* group, int index, int32_t time, Value fallback)
{
    auto* parameter = group ? dynamic_cast<Parameter*>(group->get_parameter(index)) : nullptr;
    if (parameter) parameter->get_value(time, fallback);
    return fallback;
}

void add_labels(IntParameterC* parameter, std::initializer_list<const char*> labels)
{
    int32_t key = 0;
    for (const char* text : labels) parameter->add_label(key++, text);
    parameter->set_range(0, key - 1);
}

// What drawing the quad sets beyond the device's capability cache (blend function, current
// colour, bound texture), put back when it goes out of scope: the next effect finds GL as this
// one found it.
class SavedDrawState {
public:
    SavedDrawState()
    {
        glGetIntegerv(GL_BLEND_SRC, &blend_source_);
        glGetIntegerv(GL_BLEND_DST, &blend_destination_);
        glGetFloatv(GL_CURRENT_COLOR, colour_.data());
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture_);
    }
    SavedDrawState(const SavedDrawState&) = delete;
    SavedDrawState& operator=(const SavedDrawState&) = delete;
    ~SavedDrawState()
    {
        glBlendFunc(GLenum(blend_source_), GLenum(blend_destination_));
        glColor4f(colour_[0], colour_[1], colour_[2], colour_[3]);
        glBindTexture(GL_TEXTURE_2D, GLuint(texture_));
    }

private:
    GLint blend_source_ = GL_ONE;
    GLint blend_destination_ = GL_ZERO;
    std::array<GLfloat, 4> colour_{1.0f, 1.0f, 1.0f, 1.0f};
    GLint texture_ = 0;
};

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
        .required_device = kGlDeviceClassId,
        .author = "Lumivera Player",
        .rights_notice = "Free software",
        .url = "https://lumivera.invalid/",
        .help_file = "res://ImageHelp.html",
    });
    return instance;
}

ImageEffectC::ImageEffectC()
{
    transform_group_ = new ParameterGroupC(this, "Transform", 0);
    ParameterGroupC* t = transform_group_;
    t->add_parameter(new Vector2ParameterC(t, "Position", kZero2, kPosition, 129, true, kZero2, kZero2, 0.1f));
    t->add_parameter(new Vector2ParameterC(t, "Pivot", kZero2, kPivot, 769, true, kZero2, kZero2, 0.1f));
    t->add_parameter(new FloatParameterC(t, "Rotation", 0.0f, kRotation, 65, true, 0.0f, 0.0f, 1.0f));
    t->add_parameter(new Vector2ParameterC(t, "Scale", kOne2, kScale, 33, true, kZero2, kZero2, 0.01f));

    attributes_group_ = new ParameterGroupC(this, "Attributes", 1);
    ParameterGroupC* a = attributes_group_;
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
    a->add_parameter(new LinkParameterC(a, "Mask", kMaskSuperClassId, ClassId{}, kMask, 2048));
    auto* band = new IntParameterC(a, "Band", 0, kBand, 2, true, 0, 0);
    add_labels(band, {"Band 0", "Band 1", "Band 2", "Band 3", "Band 4", "Band 5", "Band 6", "Band 7"});
    a->add_parameter(band);
    a->add_parameter(new FloatParameterC(a, "Band Amount", 0.0f, kBandAmount, 33, true, 0.0f, 1.0f, 0.01f));
    a->add_parameter(new FloatParameterC(a, "Jitter Amount", 0.0f, kJitter, 1, true, 0.0f, 0.0f, 0.01f));
    a->add_parameter(
        new FloatParameterC(a, "Jitter Amount (scale)", 0.0f, kScaleJitter, 1, true, 0.0f, 0.0f, 0.01f));
    a->add_parameter(new FloatParameterC(a, "Zoom speed", 0.0f, kZoomSpeed, 1, true, 0.0f, 0.0f, 0.01f));
}

ImageEffectC::~ImageEffectC()
{
    if (owns_groups_) release_groups();
}

void ImageEffectC::release_groups()
{
    if (transform_group_) transform_group_->release();
    if (attributes_group_) attributes_group_->release();
    transform_group_ = nullptr;
    attributes_group_ = nullptr;
}

ObjectC* ImageEffectC::create()
{
    return new (std::nothrow) ImageEffectC();
}

void ImageEffectC::copy(EditableObjectC* other)
{
    auto* source = dynamic_cast<ImageEffectC*>(other);
    if (!source || source == this) return;
    EffectC::copy(other);
    transform_group_->copy(source->transform_group_);
    attributes_group_->copy(source->attributes_group_);
}

void ImageEffectC::restore(EditableObjectC* other)
{
    auto* source = dynamic_cast<ImageEffectC*>(other);
    if (!source || source == this) return;
    EffectC::restore(other);
    // A restore copy shares the groups of the effect it was made from. The groups its own
    // constructor made are released here rather than leaked.
    if (owns_groups_ && transform_group_ != source->transform_group_) {
        release_groups();
    }
    transform_group_ = source->transform_group_;
    attributes_group_ = source->attributes_group_;
    owns_groups_ = get_owner() == nullptr;
}

int ImageEffectC::notify_changed(EditableObjectC* changed, uint32_t detail)
{
    (void)changed;
    (void)detail;
    return 0;
}

ParameterGroupC* ImageEffectC::get_parameter_group(int index) const
{
    if (index == 0) return transform_group_;
    if (index == 1) return attributes_group_;
    return nullptr;
}

int ImageEffectC::save(ChunkWriterC& writer)
{
    writer.begin_chunk(0x10, 1);
    EffectC::save(writer);
    writer.end_chunk();
    writer.begin_chunk(0x20, 1);
    transform_group_->save(writer);
    writer.end_chunk();
    writer.begin_chunk(0x30, 1);
    attributes_group_->save(writer);
    writer.end_chunk();
    return writer.get_error();
}

int ImageEffectC::load(ChunkReaderC& reader)
{
    int r;
    while ((r = reader.open_chunk()) == kOk) {
        if (reader.get_chunk_version() == 1) {
            switch (reader.get_chunk_id()) {
            case 0x10:
            case 0x1000: EffectC::load(reader); break;
            case 0x20: r = transform_group_->load(reader); break;
            case 0x30: r = attributes_group_->load(reader); break;
            case 0x3000: load_old_transform(reader); break;
            case 0x4000: r = load_old_attributes(reader); break;
            default: break;
            }
        }
        const int closed = reader.close_chunk();
        if (!is_success(r)) return r;
        if (!is_success(closed)) return closed;
    }
    return r;
}

int ImageEffectC::load_old_transform(ChunkReaderC& reader)
{
    int r;
    while ((r = reader.open_chunk()) == kOk) {
        if (reader.get_chunk_version() == 1) {
            const uint32_t id = reader.get_chunk_id();
            if (id == 0x1000) {
                transform_group_->ParameterGroupBaseC::load(reader);
            } else if (id >= 0x2000 && id <= 0x5000 && (id & 0xFFF) == 0) {
                // 0x2000 position, 0x3000 pivot, 0x4000 rotation, 0x5000 scale.
                if (ParameterC* parameter = transform_group_->get_parameter(int(id >> 12) - 2))
                    parameter->load(reader);
            }
        }
        const int closed = reader.close_chunk();
        if (!is_success(closed)) return closed;
    }
    return r;
}

int ImageEffectC::load_old_attributes(ChunkReaderC& reader)
{
    int r;
    while ((r = reader.open_chunk()) == kOk) {
        if (reader.get_chunk_version() == 1) {
            ParameterC* parameter = nullptr;
            switch (reader.get_chunk_id()) {
            case 0x1000: attributes_group_->ParameterGroupBaseC::load(reader); break;
            case 0x3000: parameter = attributes_group_->get_parameter(kBlend); break;
            case 0x4000: parameter = attributes_group_->get_parameter(kResample); break;
            case 0x7000: parameter = attributes_group_->get_parameter(kColor); break;
            case 0x8000: parameter = attributes_group_->get_parameter(kImage); break;
            default: break;
            }
            if (parameter) r = parameter->load(reader);
        }
        const int closed = reader.close_chunk();
        if (!is_success(r)) return r;
        if (!is_success(closed)) return closed;
    }
    return r;
}

void ImageEffectC::set_main_file(FileHandleC* file, int32_t time)
{
    auto* image = dynamic_cast<FileParameterC*>(attributes_group_->get_parameter(kImage));
    if (!image) return;
    UndoC* previous = image->begin_editing(get_undo());
    image->set_file(time, file);
    image->set_undo(previous);
}

ParameterC* ImageEffectC::get_default_parameter(int aspect)
{
    switch (aspect) {
    case 1: return transform_group_->get_parameter(kPosition);
    case 2: return transform_group_->get_parameter(kRotation);
    case 3: return transform_group_->get_parameter(kScale);
    case 4: return transform_group_->get_parameter(kPivot);
    default: return nullptr;
    }
}

bool ImageEffectC::hit_test(const Vector2C& point)
{
    bool inside = false;
    for (size_t i = 0, j = corners_.size() - 1; i < corners_.size(); j = i++) {
        const Vector2C& a = corners_[i];
        const Vector2C& b = corners_[j];
        if ((a.y <= point.y && b.y > point.y) || (b.y <= point.y && a.y > point.y)) {
            const float x = a.x + (point.y - a.y) / (b.y - a.y) * (b.x - a.x);
            if (point.x < x) inside = !inside;
        }
    }
    return inside;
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
    const ParameterGroupC* tg = transform_group_;
    const ParameterGroupC* ag = attributes_group_;

    // 1. Transform and animation values.
    Vector2C position = value_at<Vector2ParameterC>(tg, kPosition, t, kZero2);
    const Vector2C pivot = value_at<Vector2ParameterC>(tg, kPivot, t, kZero2);
    const float rotation = value_at<FloatParameterC>(tg, kRotation, t, 0.0f);
    Vector2C scale = value_at<Vector2ParameterC>(tg, kScale, t, kOne2);
    const int32_t band = value_at<IntParameterC>(ag, kBand, t, int32_t{0});
    const float band_amount = value_at<FloatParameterC>(ag, kBandAmount, t, 0.0f);
    const float jitter = value_at<FloatParameterC>(ag, kJitter, t, 0.0f);
    const float scale_jitter = value_at<FloatParameterC>(ag, kScaleJitter, t, 0.0f);
    const float zoom_speed = value_at<FloatParameterC>(ag, kZoomSpeed, t, 0.0f);

    // 2, 3. Jitter.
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

    // 4. M = T(pivot) x Rot x Sc x T(position).
    Matrix2C to_pivot, turn, sized, placed;
    to_pivot.set_translation(pivot.x, pivot.y);
    turn.set_rotation(rotation * kDegreesToRadians);
    sized.set_scaling(scale.x, scale.y);
    placed.set_translation(position.x, position.y);
    transform_matrix_ = to_pivot * turn * sized * placed;

    // 5. The picture and its size.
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

    // 6. Corners and bounds.
    corners_ = {Vector2C{-hw, -hh}, Vector2C{hw, -hh}, Vector2C{hw, hh}, Vector2C{-hw, hh}};
    for (Vector2C& corner : corners_) corner = corner * transform_matrix_;
    bounds_ = BBox2C(corners_[0], corners_[0]);
    for (const Vector2C& corner : corners_) {
        bounds_.min.x = std::min(bounds_.min.x, corner.x);
        bounds_.min.y = std::min(bounds_.min.y, corner.y);
        bounds_.max.x = std::max(bounds_.max.x, corner.x);
        bounds_.max.y = std::max(bounds_.max.y, corner.y);
    }

    // 7. Attributes.
    Vector2C texture_scale = value_at<Vector2ParameterC>(ag, kTextureScale, t, kOne2);
    const Vector2C offset = value_at<Vector2ParameterC>(ag, kOffset, t, kZero2);
    const int32_t wrap = value_at<IntParameterC>(ag, kWrap, t, int32_t{0});
    const int32_t resample = value_at<IntParameterC>(ag, kResample, t, int32_t{0});
    ColorC color = value_at<ColorParameterC>(ag, kColor, t, ColorC(1.0f, 1.0f, 1.0f));
    float opacity = value_at<FloatParameterC>(ag, kOpacity, t, 1.0f);
    const int32_t blend = value_at<IntParameterC>(ag, kBlend, t, int32_t{0});

    // 8. Device and viewport.
    auto* device = devices ? dynamic_cast<DeviceDriverC*>(devices->find_by_class_id(kGlDeviceClassId)) : nullptr;
    auto* viewport = device ? dynamic_cast<ViewportC*>(device->query_interface(super_class::kViewport)) : nullptr;
    if (!device || !viewport) return;

    // 9. Opacity pulse from the spectrum band.
    if (band_amount > 0.0f) {
        auto* spectrum = dynamic_cast<AudioSpectrumC*>(devices->find_by_class_id(kAudioSpectrumClassId));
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

    // 10. Draw in layout units.
    viewport->set_ortho(bounds_, bounds_.min.x, bounds_.max.x, bounds_.max.y, bounds_.min.y, -1.0f, 1.0f);

    // 11, 12. Bind flags and colour.
    const uint32_t flags = (wrap == 0 ? texture_bind::kClamp : texture_bind::kRepeat) |
                           (resample == 0 ? texture_bind::kBilinear : texture_bind::kNearest);
    if (opacity < 1.0f) color.a = opacity * color.a;
    last_bind_flags_ = flags;
    last_color_ = {color.r, color.g, color.b, color.a};

    // 13 to 15. Texture coordinates: offset, zoom and texture scale about the centre.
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

    // 16 to 18.
    device->disable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    if (blend == kBlendNormal) {
        const SavedDrawState saved;
        if (picture) {
            if (auto* sequence = dynamic_cast<PngImageC*>(picture); sequence && sequence->get_picture_count() > 0)
                sequence->set_current_picture(int(period % uint32_t(sequence->get_picture_count())));
            picture->bind_texture(device, 0, flags);
            device->enable(GL_TEXTURE_2D);
        }
        device->disable(GL_SCISSOR_TEST);
        device->enable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glColor4f(color.r, color.g, color.b, color.a);
        glVertexPointer(2, GL_FLOAT, 0, corners_.data());
        glEnableClientState(GL_VERTEX_ARRAY);
        if (picture) {
            glTexCoordPointer(2, GL_FLOAT, 0, texture_coordinates_.data());
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        } else {
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        }
        glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
        glDisableClientState(GL_VERTEX_ARRAY);
        if (picture) glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        device->disable(GL_BLEND);
    }
    device->disable(GL_TEXTURE_2D);
    glDepthMask(GL_TRUE);
}

}  // namespace lumivera
