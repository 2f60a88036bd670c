#pragma once

#include "math/vector2.h"
#include "math/vector3.h"
#include "params/parameter.h"

namespace lumivera {

// What differs between the 2-vector and 3-vector parameters.
template <typename V>
struct VectorParameterTraits;

template <>
struct VectorParameterTraits<Vector2C> {
    static constexpr int kType = ParameterC::kVector2;
    static constexpr int kControllerType = 3;
    static constexpr int kComponents = 2;
    static constexpr uint32_t kValueChunk = 0x4000;
    static float* component(Vector2C& v, int i) { return i == 0 ? &v.x : &v.y; }
};

template <>
struct VectorParameterTraits<Vector3C> {
    static constexpr int kType = ParameterC::kVector3;
    static constexpr int kControllerType = 4;
    static constexpr int kComponents = 3;
    static constexpr uint32_t kValueChunk = 0x5000;
    static float* component(Vector3C& v, int i) { return i == 0 ? &v.x : i == 1 ? &v.y : &v.z; }
};

// A vector value: positions, pivots, scales. Ranges and clamping work component by component.
template <typename V>
class VectorParameterC : public ParameterC {
public:
    using Traits = VectorParameterTraits<V>;

    int get_type() const override { return Traits::kType; }
    void set_increment(float increment) override { increment_ = increment; }
    float get_increment() const override { return increment_; }
    // Fills the first component of min and max.
    bool get_range(float& min, float& max) const override;
    // The whole vectors.
    virtual bool get_range(V& min, V& max) const;
    int save(ChunkWriterC& writer) override;
    int load(ChunkReaderC& reader) override;

    // The clamped bit is cleared only when every component of min equals that of max.
    virtual void set_range(const V& min, const V& max);
    virtual const V& get_min() const { return min_; }
    virtual const V& get_max() const { return max_; }
    virtual int set_value(int32_t time, const V& value);
    virtual void get_value(int32_t time, V& out) const;

    // The stored constant, as a document holds it (not clamped, no key written).
    const V& get_constant() const { return value_; }
    void set_constant(const V& value) { value_ = value; }

protected:
    VectorParameterC() = default;
    VectorParameterC(ParameterGroupC* parent, std::string_view name, const V& value, int32_t id, uint32_t style,
                     const V& min, const V& max, float increment);

    int controller_type() const override { return Traits::kControllerType; }
    void copy_value(const ParameterC& other, bool restoring) override;

private:
    V clamp(V value) const;

    V value_{};
    V min_{};
    V max_{};
    float increment_ = 0.01f;
};

class Vector2ParameterC final : public VectorParameterC<Vector2C> {
public:
    Vector2ParameterC() = default;
    // Animatable whatever `animatable` says.
    Vector2ParameterC(ParameterGroupC* parent, std::string_view name, const Vector2C& value, int32_t id, uint32_t style,
                      bool animatable, const Vector2C& min, const Vector2C& max, float increment);

protected:
    ParameterC* new_instance() const override { return new Vector2ParameterC(); }
};

class Vector3ParameterC final : public VectorParameterC<Vector3C> {
public:
    Vector3ParameterC() = default;
    // Animatable whatever `animatable` says.
    Vector3ParameterC(ParameterGroupC* parent, std::string_view name, const Vector3C& value, int32_t id, uint32_t style,
                      bool animatable, const Vector3C& min, const Vector3C& max, float increment);

protected:
    ParameterC* new_instance() const override { return new Vector3ParameterC(); }
};

extern template class VectorParameterC<Vector2C>;
extern template class VectorParameterC<Vector3C>;

}  // namespace lumivera
