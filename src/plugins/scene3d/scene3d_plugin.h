#pragma once

#include "core/plugin_stage.h"

namespace lumivera {

// Registered by the entry point, before the application starts.
inline constexpr PluginStage scene3d_plugin_stage = PluginStage::kEntryPoint;

class ClassRegistryC;

// Registers the classes of this plug-in: 3D scenes and the simple engine that shows them.
void register_scene3d_plugin(ClassRegistryC& registry);
// What build and inspect do with its 3D scenes, and what build and check do with its engine, are
// in import/import3d_plugin.h: they convert model files, so they sit in the import layer above
// this one.

}  // namespace lumivera
