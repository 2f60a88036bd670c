#pragma once

#include "core/plugin_stage.h"
#include "describe/asset_handler.h"
#include "describe/effect_authoring.h"

namespace lumivera {

// Registered by the entry point, before the application starts.
inline constexpr PluginStage image_plugin_stage = PluginStage::kEntryPoint;

class ClassRegistryC;

// Registers the classes of this plug-in: pictures and the image effect.
void register_image_plugin(ClassRegistryC& registry);
// What build and inspect do with the files of its classes: the pictures of a "PNG Image".
AssetHandlers image_asset_handlers();
// What build and check do with its effects beyond what every effect gets.
EffectAuthorings image_effect_authorings();

}  // namespace lumivera
