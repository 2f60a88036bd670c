#pragma once

#include "core/plugin_stage.h"
#include "describe/asset_handler.h"
#include "describe/effect_authoring.h"

namespace lumivera {

// Registered by the entry point, before the application starts.
inline constexpr PluginStage spline_plugin_stage = PluginStage::kEntryPoint;

class ClassRegistryC;

// Registers the classes of this plug-in: splines and the spline effect.
void register_spline_plugin(ClassRegistryC& registry);
// What build and inspect do with the files of its classes: the knots of a "SPLINE model".
AssetHandlers spline_asset_handlers();
// What build and check do with its effects beyond what every effect gets.
EffectAuthorings spline_effect_authorings();

}  // namespace lumivera
