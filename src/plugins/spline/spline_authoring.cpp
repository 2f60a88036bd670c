#include "plugins/spline/spline_plugin.h"

#include "describe/effect_authoring.h"
#include "params/file_parameter.h"
#include "plugins/spline/spline_effect.h"

namespace lumivera {

namespace {

// The ribbon is black and its texture is multiplied by it, then added with the texture's alpha
// over what lies behind: a textured ribbon can only darken the picture.
class SplineEffectChecks final : public EffectAuthoring {
public:
    ClassId get_class_id() const override { return SplineEffectC::kClassId; }

    void check(const EffectC& effect, const EffectCheckContext& context) const override
    {
        const auto* texture = dynamic_cast<const FileParameterC*>(effect_attribute(effect, SplineEffectC::kTexture));
        if (!texture) return;
        for (const FileHandleC* file : files_shown(*texture))
            if (file) {
                context.say(context.where + ", \"Texture\"",
                            "a textured ribbon is drawn black, so it can only darken what lies behind it "
                            "(leave \"Texture\" empty for ribbons coloured by their direction)");
                return;
            }
    }
};

}  // namespace

EffectAuthorings spline_effect_authorings()
{
    static const SplineEffectChecks checks;
    static const EffectAuthoring* const all[] = {&checks};
    return all;
}

}  // namespace lumivera
