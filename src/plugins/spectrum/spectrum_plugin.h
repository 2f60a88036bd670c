#pragma once

namespace lumivera {

class ClassRegistryC;

// Registers the classes of this plug-in: the audio spectrum device.
void register_spectrum_plugin(ClassRegistryC& registry);

}  // namespace lumivera
