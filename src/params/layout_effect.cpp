#include "params/layout_effect.h"

#include "params/parameter_group.h"

#include <algorithm>
#include <typeinfo>

namespace lumivera {

LayoutEffectC::LayoutEffectC()
{
    transform_group_ = new ParameterGroupC(this, "Transform", 0);
    attributes_group_ = new ParameterGroupC(this, "Attributes", 1);
}

LayoutEffectC::~LayoutEffectC()
{
    if (owns_groups_) release_groups();
}

void LayoutEffectC::release_groups()
{
    if (transform_group_) transform_group_->release();
    if (attributes_group_) attributes_group_->release();
    transform_group_ = nullptr;
    attributes_group_ = nullptr;
}

void LayoutEffectC::copy(EditableObjectC* other)
{
    auto* source = dynamic_cast<LayoutEffectC*>(other);
    // Groups of another class hold other parameters.
    if (!source || source == this || typeid(*source) != typeid(*this)) return;
    EffectC::copy(other);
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
    owns_groups_ = get_owner() == nullptr;
}

ParameterGroupC* LayoutEffectC::get_parameter_group(int index) const
{
    if (index == 0) return transform_group_;
    if (index == 1) return attributes_group_;
    return nullptr;
}

bool LayoutEffectC::hit_test(const Vector2C& point)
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

void LayoutEffectC::place(const Matrix2C& transform, float half_width, float half_height)
{
    transform_matrix_ = transform;
    corners_ = {Vector2C{-half_width, -half_height}, Vector2C{half_width, -half_height},
                Vector2C{half_width, half_height}, Vector2C{-half_width, half_height}};
    for (Vector2C& corner : corners_) corner = corner * transform_matrix_;
    bounds_ = BBox2C(corners_[0], corners_[0]);
    for (const Vector2C& corner : corners_) {
        bounds_.min.x = std::min(bounds_.min.x, corner.x);
        bounds_.min.y = std::min(bounds_.min.y, corner.y);
        bounds_.max.x = std::max(bounds_.max.x, corner.x);
        bounds_.max.y = std::max(bounds_.max.y, corner.y);
    }
}

}  // namespace lumivera
