#pragma once

#include "core/class_descriptor.h"
#include "params/layout_effect.h"

namespace lumivera {

// Draws an animated 3D scene through one of its cameras into the effect's rectangle: the
// rectangle is the visible layout moved and scaled by "Position", "Pivot" and "Scale", and the
// projection comes from "Fov", "Aspect", "Near" and "Far".
class SimpleEngineEffectC : public LayoutEffectOf<SimpleEngineEffectC> {
public:
    static constexpr ClassId kClassId = class_ids::kSimpleEngineEffect;
    static constexpr const char* kClassName = "Simple Engine";
    static constexpr LayoutChunks kChunks{0x1000, 0x2000, 0x3000};
    static constexpr BaseData kBaseData = BaseData::kChecked;

    enum TransformParameter { kPosition = 0, kPivot = 1, kScale = 2 };
    enum AttributeParameter { kAspect = 0, kNear = 1, kFar = 2, kFov = 3, kModel = 4, kCamera = 5 };
    static constexpr int kMainFile = kModel;

    SimpleEngineEffectC();

    static const ClassDescriptorC& descriptor();

    void render(int32_t time) override;
};

}  // namespace lumivera
