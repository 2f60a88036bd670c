#pragma once

#include "math/bbox2.h"
#include "math/matrix2.h"
#include "math/vector2.h"
#include "params/parameter_group.h"
#include "params/vector_parameter.h"
#include "timeline/effect.h"

#include <array>
#include <cstdint>
#include <new>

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
    void update_parameter_references() override;
    // Even-odd test against the corners of the last render.
    bool hit_test(const Vector2C& point) override;
    void get_bounds(BBox2C& bounds) override { bounds = bounds_; }
    void get_transform(Matrix2C& transform) override { transform = transform_matrix_; }

    // The quadrilateral as last drawn, in layout units.
    const std::array<Vector2C, 4>& get_corners() const { return corners_; }

protected:
    // Where the effect's level keeps its base data and its two groups (all version 1).
    struct LayoutChunks {
        uint32_t base;
        uint32_t transform;
        uint32_t attributes;
    };
    // Whether a failed read of the base data ends the load; some effects load on past it, what
    // could not be read keeping its defaults.
    enum class BaseData { kChecked, kUnchecked };

    LayoutEffectC();

    int save_layout(ChunkWriterC& writer, const LayoutChunks& chunks);
    // One chunk of the level, as for_each_chunk hands it; chunks it does not know are skipped.
    int load_layout_chunk(ChunkReaderC& reader, const LayoutChunks& chunks, BaseData base, uint32_t id,
                          uint32_t version);
    int load_layout(ChunkReaderC& reader, const LayoutChunks& chunks, BaseData base);
    // Sets the file parameter at `index` of the attributes inside one undo step.
    void set_file_attribute(int index, FileHandleC* file, int32_t time);
    // The layout point x lands at (x + pivot) x scale + position.
    static Matrix2C placement(const Vector2C& pivot, const Vector2C& scale, const Vector2C& position);

    // The transform parameters a layout effect shows: Position, then Pivot and Rotation where the
    // effect has them, then Scale, numbered from 0 in that order.
    struct TransformParameters {
        bool pivot = false;
        bool rotation = false;
    };
    void add_transform_parameters(const TransformParameters& which);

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

// What a layout effect `T` writes the same way as every other, from its constants: kClassId,
// kClassName, kChunks, kBaseData (what its load does when the base data cannot be read),
// kMainFile (the attribute set_main_file fills), and its transform parameters kPosition, kScale
// and, where it has one, kPivot.
template <typename T>
class LayoutEffectOf : public LayoutEffectC {
public:
    ObjectC* create() override { return new (std::nothrow) T(); }
    int save(ChunkWriterC& writer) override { return save_layout(writer, T::kChunks); }
    int load(ChunkReaderC& reader) override { return load_layout(reader, T::kChunks, T::kBaseData); }
    ClassId get_class_id() const override { return T::kClassId; }
    const char* get_class_name() const override { return T::kClassName; }
    void set_main_file(FileHandleC* file, int32_t time) override { set_file_attribute(T::kMainFile, file, time); }
    // Aspect 1 is the position, 3 the scale and 4 the pivot (none without one).
    ParameterC* get_default_parameter(int aspect) override
    {
        switch (aspect) {
        case 1: return transform_group()->get_parameter(T::kPosition);
        case 3: return transform_group()->get_parameter(T::kScale);
        case 4:
            if constexpr (requires { T::kPivot; }) return transform_group()->get_parameter(T::kPivot);
            return nullptr;
        default: return nullptr;
        }
    }

protected:
    // The pivot, scale and position at `time` as one transform (placement), for an effect with a
    // pivot.
    Matrix2C placement_at(int32_t time) const
    {
        constexpr Vector2C kZero{0.0f, 0.0f};
        constexpr Vector2C kOne{1.0f, 1.0f};
        const ParameterGroupC* tg = transform_group();
        return placement(value_at<Vector2ParameterC>(tg, T::kPivot, time, kZero),
                         value_at<Vector2ParameterC>(tg, T::kScale, time, kOne),
                         value_at<Vector2ParameterC>(tg, T::kPosition, time, kZero));
    }
};

}  // namespace lumivera
