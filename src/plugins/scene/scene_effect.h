#pragma once

#include "core/class_descriptor.h"
#include "params/layout_effect.h"

namespace lumivera {

// Shows a "Scene" inside the outer composition: the nested layout fitted into the effect's
// rectangle (the nested picture size moved and scaled by "Position" and "Scale"), its layers
// drawn at the nested time, which wraps round the nested length.
class SceneEffectC : public LayoutEffectOf<SceneEffectC> {
public:
    static constexpr ClassId kClassId = class_ids::kSceneEffect;
    static constexpr const char* kClassName = "Scene Effect";
    static constexpr LayoutChunks kChunks{0x1000, 0x2000, 0x3000};
    static constexpr BaseData kBaseData = BaseData::kChecked;

    enum TransformParameter { kPosition = 0, kScale = 1 };
    enum AttributeParameter { kScene = 0, kClearLayout = 1 };
    static constexpr int kMainFile = kScene;

    SceneEffectC();

    static const ClassDescriptorC& descriptor();

    void render(int32_t time) override;
};

}  // namespace lumivera
