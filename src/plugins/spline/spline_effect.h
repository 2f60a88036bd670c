#pragma once

#include "core/class_descriptor.h"
#include "params/layout_effect.h"
#include "plugins/spline/spline_ribbon.h"

#include <array>
#include <cstdint>

namespace lumivera {

// The "Simple Spline" effect: a ribbon of parallel stripes that grows along a spline as local
// time passes, seen through a perspective camera that follows the ribbon's head or is taken
// from a 3D scene. The stripes are coloured by their direction or textured from a picture.
// Without a spline it draws a rotating tunnel of white squares.
class SplineEffectC : public LayoutEffectOf<SplineEffectC> {
public:
    static constexpr ClassId kClassId = class_ids::kSplineEffect;
    static constexpr const char* kClassName = "Simple Spline";

    static constexpr LayoutChunks kChunks{0x1000, 0x2000, 0x3000};
    // What the base data could not read keeps its defaults.
    static constexpr BaseData kBaseData = BaseData::kUnchecked;

    enum TransformParameter { kPosition = 0, kPivot = 1, kScale = 2 };
    enum AttributeParameter {
        kAspect = 0,
        kNear = 1,
        kFar = 2,
        kFov = 3,
        kSpline = 4,
        kStripes = 5,
        kTexture = 6,
        kScene = 7,
        kCamera = 8,
        kClearDepth = 9,
    };
    static constexpr int kMainFile = kSpline;
    // Eye distance behind the followed point, and how far (in sixteenths) that point trails the
    // head.
    static constexpr float kFollowDistance = 200.0f;
    static constexpr int64_t kFollowLag = 8;

    SplineEffectC();

    static const ClassDescriptorC& descriptor();

    void render(int32_t time) override;

    // The model-view matrix the last ribbon was drawn with (column-major).
    const std::array<float, 16>& get_last_view() const { return last_view_; }
    // The ribbon as last built.
    const SplineRibbon& get_ribbon() const { return ribbon_; }

private:
    void draw_tunnel(int32_t time);

    SplineRibbon ribbon_;
    std::array<float, 16> last_view_{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

}  // namespace lumivera
