/*
 * Adds a check to the Image effect that warns when its Blend parameter holds any choice other than
 * Normal, since those draw nothing; image_effect_authorings hands this check out as a one-element
 * list.
 */
#include "plugins/image/image_plugin.h"

#include "describe/effect_authoring.h"
#include "params/controller.h"
#include "params/float_key.h"
#include "params/int_parameter.h"
#include "plugins/image/image_effect.h"
#include "timeline/effect.h"

#include <string>
#include <vector>

namespace lumivera {

namespace {

// Only the first blend choice draws the picture; the others leave the frame as it was.
class ImageEffectChecks final : public EffectAuthoring {
public:
    ClassId get_class_id() const override { return ImageEffectC::kClassId; }

    void check(const EffectC& effect, const EffectCheckContext& context) const override
    {
        const auto* blend = dynamic_cast<const IntParameterC*>(effect_attribute(effect, ImageEffectC::kBlend));
        if (!blend) return;
        // A still Blend is checked by its constant, an animated one by the first channel of each
        // float key, cut to an integer; keys of other types or with no channels are skipped.
        std::vector<int32_t> values{blend->get_constant()};
        if (const ControllerC* controller = blend->get_controller(); controller && blend->is_animated()) {
            values.clear();
            for (int k = 0; k < controller->get_key_count(); ++k)
                if (const auto* key = dynamic_cast<const FloatKeyC*>(controller->get_key(k));
                    key && key->get_channel_count() > 0)
                    values.push_back(int32_t(key->values()[0]));
        }
        for (const int32_t value : values)
            if (value != ImageEffectC::kBlendNormal) {
                // The label whose key matches the value is quoted after it, so a value of 2 is
                // shown with its label Add.
                std::string label;
                for (int i = 0; i < blend->get_label_count(); ++i)
                    if (blend->get_label_key(i) == value) label = " (" + in_quotes(blend->get_label_text(i)) + ")";
                context.say(context.where + ", \"Blend\"",
                            std::to_string(value) + label + " draws nothing: only 0 (\"Normal\") draws the picture");
                // Only the first value other than Normal is reported, so each effect gets at most
                // one warning.
                return;
            }
    }
};

}  // namespace

EffectAuthorings image_effect_authorings()
{
    static const ImageEffectChecks checks;
    static const EffectAuthoring* const all[] = {&checks};
    return all;
}

}  // namespace lumivera
