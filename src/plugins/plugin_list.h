#pragma once

#include "core/plugin_stage.h"
#include "describe/asset_handler.h"
#include "describe/effect_authoring.h"

#include <span>

namespace lumivera {

class ClassRegistryC;

// The plug-ins, written by the build from src/layers.txt and each plug-in's NAME_plugin.h
// (cmake/plugins.cmake): a plug-in is its folder and its line in the table. Both lists are in
// the order of the table.

// How each plug-in registers its classes.
struct PluginClasses {
    PluginStage stage;
    void (*register_classes)(ClassRegistryC& registry);
};
std::span<const PluginClasses> plugin_classes();

// What build, inspect and check do with each plug-in's files and effects (null where it gives
// nothing of the kind). Not in the web build, which has no authoring commands.
struct PluginAuthoring {
    PluginStage stage;
    AssetHandlers (*asset_handlers)();
    EffectAuthorings (*effect_authorings)();
};
std::span<const PluginAuthoring> plugin_authoring();

}  // namespace lumivera
