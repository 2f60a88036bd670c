#include "plugins/spectrum/spectrum_plugin.h"

#include "core/class_ids.h"
#include "core/device_context.h"
#include "core/device_interface.h"
#include "describe/effect_authoring.h"
#include "params/controller.h"
#include "params/float_parameter.h"
#include "params/int_parameter.h"
#include "timeline/document.h"

namespace lumivera {

namespace {

bool has_spectrum(const Document& document)
{
    const DeviceContextC& devices = document.get_device_context();
    for (int i = 0; i < devices.get_count(); ++i)
        if (const DeviceInterfaceC* device = devices.get(i);
            device && device->get_class_id() == class_ids::kAudioSpectrum)
            return true;
    return false;
}

// The constant of a one-channel numeric parameter; 0 for every other parameter.
float constant_of(const ParameterC& parameter)
{
    if (const auto* p = dynamic_cast<const IntParameterC*>(&parameter)) return float(p->get_constant());
    if (const auto* p = dynamic_cast<const FloatParameterC*>(&parameter)) return p->get_constant();
    return 0.0f;
}

// Any effect may follow the music through a "Band Amount", which reads the levels of the audio
// spectrum device: without the device it stays still.
class BandAmountChecks final : public EffectAuthoring {
public:
    ClassId get_class_id() const override { return {}; }

    void check_parameter(const ParameterC& parameter, const std::string& where,
                         const EffectCheckContext& context) const override
    {
        if (parameter.get_name() != "Band Amount" || has_spectrum(context.document)) return;
        const ControllerC* controller = parameter.get_controller();
        const int keys = controller ? controller->get_key_count() : 0;
        const bool used = parameter.is_animated() ? keys > 0 : constant_of(parameter) != 0.0f;
        if (used)
            context.say(where,
                        "follows the music only with the \"Audio Spectrum\" device, which the document does not have");
    }
};

}  // namespace

EffectAuthorings spectrum_effect_authorings()
{
    static const BandAmountChecks checks;
    static const EffectAuthoring* const all[] = {&checks};
    return all;
}

}  // namespace lumivera
