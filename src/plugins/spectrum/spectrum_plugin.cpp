/*
 * Hands the registry the audio spectrum device's descriptor, the one class this plug-in registers.
 */
#include "plugins/spectrum/spectrum_plugin.h"

#include "core/class_registry.h"
#include "plugins/spectrum/audio_spectrum.h"

namespace lumivera {

void register_spectrum_plugin(ClassRegistryC& registry)
{
    registry.register_class(&AudioSpectrumC::descriptor());
}

}  // namespace lumivera
