#pragma once

#include "core/plugin_stage.h"
#include "describe/asset_handler.h"

namespace lumivera {

// Registered when the application starts.
inline constexpr PluginStage scene_plugin_stage = PluginStage::kApplication;

class ClassRegistryC;

// Registers the classes of this plug-in: nested compositions, their effect and the render-to-picture sources.
void register_scene_plugin(ClassRegistryC& registry);
// What build and inspect do with the files of its classes: nested compositions, the scene a
// "Scene to Image" renders and the buffer it draws into, the size of a "Shared Buffer".
AssetHandlers scene_asset_handlers();

}  // namespace lumivera
