#pragma once

#include "core/plugin_stage.h"
#include "describe/effect_authoring.h"

namespace lumivera {

// Registered when the application starts.
inline constexpr PluginStage spectrum_plugin_stage = PluginStage::kApplication;

class ClassRegistryC;

// Registers the classes of this plug-in: the audio spectrum device.
void register_spectrum_plugin(ClassRegistryC& registry);
// What build and check do with its effects beyond what every effect gets.
EffectAuthorings spectrum_effect_authorings();

}  // namespace lumivera
