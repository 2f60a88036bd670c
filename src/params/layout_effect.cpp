/*
 * Provides the shared base of layout effects: two parameter groups, their copying and restoring,
 * their storage in three chunks, and the geometry of the last placement. place maps a rectangle
 * centred on the origin through a transform and caches the corners and their bounding box;
 * hit_test and the bounds and transform getters answer from that cache. copy copies group contents
 * into this effect's own groups, while restore makes this effect share the source's groups, and
 * owns_groups_ decides whether the destructor releases them.
 */
#include "params/layout_effect.h"

#include "core/result.h"
#include "docfile/chunk_reader.h"
#include "docfile/chunk_writer.h"
#include "params/file_parameter.h"
#include "params/float_parameter.h"
#include "params/parameter_group.h"
#include "params/vector_parameter.h"

#include <algorithm>
#include <typeinfo>

namespace lumivera {

LayoutEffectC::LayoutEffectC()
{
    // The group indices 0 and 1 are the ones get_parameter_group maps back to these groups.
    transform_group_ = new ParameterGroupC(this, "Transform", 0);
    attributes_group_ = new ParameterGroupC(this, "Attributes", 1);
}

LayoutEffectC::~LayoutEffectC()
{
    // Groups borrowed by a restore copy are not released here, so their owner keeps them.
    if (owns_groups_) release_groups();
}

void LayoutEffectC::release_groups()
{
    if (transform_group_) transform_group_->release();
    if (attributes_group_) attributes_group_->release();
    // Clearing the pointers means a second call releases nothing.
    transform_group_ = nullptr;
    attributes_group_ = nullptr;
}

void LayoutEffectC::copy(EditableObjectC* other)
{
    auto* source = dynamic_cast<LayoutEffectC*>(other);
    // Groups of another class hold other parameters.
    if (!source || source == this || typeid(*source) != typeid(*this)) return;
    EffectC::copy(other);
    // Only contents are copied; each effect keeps its own group objects.
    transform_group_->copy(source->transform_group_);
    attributes_group_->copy(source->attributes_group_);
}

void LayoutEffectC::restore(EditableObjectC* other)
{
    auto* source = dynamic_cast<LayoutEffectC*>(other);
    if (!source || source == this || typeid(*source) != typeid(*this)) return;
    EffectC::restore(other);
    // A restore copy shares the groups of the effect it was made from. The groups its own
    // constructor made are released here rather than leaked.
    if (owns_groups_ && transform_group_ != source->transform_group_) release_groups();
    transform_group_ = source->transform_group_;
    attributes_group_ = source->attributes_group_;
    // With no owner, this effect takes ownership of the shared groups and releases them in its
    // destructor; otherwise it leaves them alone.
    owns_groups_ = get_owner() == nullptr;
}

ParameterGroupC* LayoutEffectC::get_parameter_group(int index) const
{
    if (index == 0) return transform_group_;
    if (index == 1) return attributes_group_;
    return nullptr;
}

void LayoutEffectC::update_parameter_references()
{
    update_parameter_references_of(*this);
}

bool LayoutEffectC::hit_test(const Vector2C& point)
{
    bool inside = false;
    // j trails i around the four corners, starting at the last, so the closing edge is tested as
    // well.
    for (size_t i = 0, j = corners_.size() - 1; i < corners_.size(); j = i++) {
        const Vector2C& a = corners_[i];
        const Vector2C& b = corners_[j];
        // Each edge spans point.y with one end inclusive, so a shared vertex is counted once, and
        // horizontal edges never pass, which keeps the division below from dividing by zero.
        if ((a.y <= point.y && b.y > point.y) || (b.y <= point.y && a.y > point.y)) {
            const float x = a.x + (point.y - a.y) / (b.y - a.y) * (b.x - a.x);
            // Each crossing to the right toggles the result. For corners (±1, ±1) and point (0,
            // 0), only the edge at x = 1 crosses, so the result is inside; all-zero corners, as
            // before any place, give false.
            if (point.x < x) inside = !inside;
        }
    }
    return inside;
}

int LayoutEffectC::save_layout(ChunkWriterC& writer, const LayoutChunks& chunks)
{
    // Each part goes in its own version-1 chunk, with the base data first.
    writer.begin_chunk(chunks.base, 1);
    EffectC::save(writer);
    writer.end_chunk();
    writer.begin_chunk(chunks.transform, 1);
    transform_group_->save(writer);
    writer.end_chunk();
    writer.begin_chunk(chunks.attributes, 1);
    attributes_group_->save(writer);
    writer.end_chunk();
    return writer.get_error();
}

int LayoutEffectC::load_layout_chunk(ChunkReaderC& reader, const LayoutChunks& chunks, BaseData base, uint32_t id,
                                     uint32_t version)
{
    // Chunks of any version other than 1 are skipped.
    if (version != 1) return kOk;
    if (id == chunks.base) {
        const int result = EffectC::load(reader);
        // With kUnchecked, a failed base read becomes kOk, so the groups still load.
        return base == BaseData::kChecked ? result : int(kOk);
    }
    if (id == chunks.transform) return transform_group_->load(reader);
    if (id == chunks.attributes) return attributes_group_->load(reader);
    return kOk;
}

int LayoutEffectC::load_layout(ChunkReaderC& reader, const LayoutChunks& chunks, BaseData base)
{
    return for_each_chunk(
        reader, [&](uint32_t id, uint32_t version) { return load_layout_chunk(reader, chunks, base, id, version); });
}

void LayoutEffectC::set_file_attribute(int index, FileHandleC* file, int32_t time)
{
    auto* parameter = dynamic_cast<FileParameterC*>(attributes_group_->get_parameter(index));
    if (!parameter) return;
    // The previous undo is restored after set_file, so the change is recorded in this effect's
    // undo.
    UndoC* previous = parameter->begin_editing(get_undo());
    parameter->set_file(time, file);
    parameter->set_undo(previous);
}

Matrix2C LayoutEffectC::placement(const Vector2C& pivot, const Vector2C& scale, const Vector2C& position)
{
    Matrix2C to_pivot, sized, placed;
    to_pivot.set_translation(pivot.x, pivot.y);
    sized.set_scaling(scale.x, scale.y);
    placed.set_translation(position.x, position.y);
    // The point is translated by the pivot, then scaled, then moved by the position. For example,
    // pivot (1, 0), scale (2, 2) and position (10, 0) take (0, 0) to (1, 0), then (2, 0), then
    // (12, 0).
    return to_pivot * sized * placed;
}

void LayoutEffectC::place(const Matrix2C& transform, float half_width, float half_height)
{
    transform_matrix_ = transform;
    corners_ = {Vector2C{-half_width, -half_height}, Vector2C{half_width, -half_height},
                Vector2C{half_width, half_height}, Vector2C{-half_width, half_height}};
    // Corners are mapped as row vectors times the matrix, the same order placement composes.
    for (Vector2C& corner : corners_) corner = corner * transform_matrix_;
    // Seeding from the first corner keeps the origin out of the bounds. With the identity
    // transform and half sides 2 x 1, the bounds are (-2, -1) to (2, 1).
    bounds_ = BBox2C(corners_[0], corners_[0]);
    for (const Vector2C& corner : corners_) {
        bounds_.min.x = std::min(bounds_.min.x, corner.x);
        bounds_.min.y = std::min(bounds_.min.y, corner.y);
        bounds_.max.x = std::max(bounds_.max.x, corner.x);
        bounds_.max.y = std::max(bounds_.max.y, corner.y);
    }
}

void LayoutEffectC::add_transform_parameters(const TransformParameters& which)
{
    constexpr Vector2C kZero{0.0f, 0.0f};
    constexpr Vector2C kOne{1.0f, 1.0f};
    ParameterGroupC* t = transform_group_;
    // Ids count only the parameters added: with a pivot and no rotation, Position is 0, Pivot 1
    // and Scale 2; with neither, Scale is 1.
    int32_t id = 0;
    t->add_parameter(new Vector2ParameterC(t, "Position", kZero, id++, 0x81, true, kZero, kZero, 0.1f));
    if (which.pivot) t->add_parameter(new Vector2ParameterC(t, "Pivot", kZero, id++, 0x301, true, kZero, kZero, 0.1f));
    if (which.rotation) t->add_parameter(new FloatParameterC(t, "Rotation", 0.0f, id++, 0x41, true, 0.0f, 0.0f, 1.0f));
    t->add_parameter(new Vector2ParameterC(t, "Scale", kOne, id++, 0x21, true, kZero, kZero, 0.01f));
}

}  // namespace lumivera
