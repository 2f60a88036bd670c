#pragma once

#include "core/effect.h"
#include "math/bbox2.h"
#include "math/matrix2.h"
#include "math/vector2.h"
#include "params/parameter_group.h"

#include <array>
#include <cstdint>

namespace lumivera {

// Value of the parameter at `index` of `group` at `time` when it has the expected type;
// `fallback` otherwise (a group always holds its parameters, but a value is never worth a crash).
template <typename Parameter, typename Value>
Value value_at(const ParameterGroupC* group, int index, int32_t time, Value fallback)
{
    auto* parameter = group ? dynamic_cast<Parameter*>(group->get_parameter(index)) : nullptr;
    if (parameter) parameter->get_value(time, fallback);
    return fallback;
}

// An effect placed on the layout as a quadrilateral, with two parameter groups it owns:
// "Transform" (id 0) and "Attributes" (id 1). The corners, bounds and transform of the last
// render answer hit tests and bounds queries between frames.
class LayoutEffectC : public EffectC {
public:
    ~LayoutEffectC() override;

    // Copies both groups from an effect of the same class.
    void copy(EditableObjectC* other) override;
    // Takes over the other effect's groups (a restore copy shares its original's).
    void restore(EditableObjectC* other) override;

    int get_parameter_group_count() const override { return 2; }
    ParameterGroupC* get_parameter_group(int index) const override;
    // Even-odd test against the corners of the last render.
    bool hit_test(const Vector2C& point) override;
    void get_bounds(BBox2C& bounds) override { bounds = bounds_; }
    void get_transform(Matrix2C& transform) override { transform = transform_matrix_; }

    // The quadrilateral as last drawn, in layout units.
    const std::array<Vector2C, 4>& get_corners() const { return corners_; }

protected:
    LayoutEffectC();

    ParameterGroupC* transform_group() const { return transform_group_; }
    ParameterGroupC* attributes_group() const { return attributes_group_; }
    // Stores `transform`, the rectangle of half sides `half_width` x `half_height` around the
    // origin mapped through it, and the bounding box of those corners.
    void place(const Matrix2C& transform, float half_width, float half_height);
    const BBox2C& bounds() const { return bounds_; }

private:
    void release_groups();

    ParameterGroupC* transform_group_ = nullptr;
    ParameterGroupC* attributes_group_ = nullptr;
    // False for restore copies, which share their original's groups.
    bool owns_groups_ = true;
    Matrix2C transform_matrix_;
    BBox2C bounds_;
    std::array<Vector2C, 4> corners_{};
};

}  // namespace lumivera
