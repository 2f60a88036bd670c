#include "plugins/builtin_asset_handlers.h"

#include "plugins/plugin_list.h"

#include <vector>

namespace lumivera {

namespace {

// Every plug-in's pieces of one kind, in the player's order of classes (builtin_classes.cpp): the
// plug-ins the entry point registers, then those of the application. The player itself does
// without these: the web player leaves this file out.
template <typename T>
std::vector<const T*> gather(std::span<const T* const> (*PluginAuthoring::*pieces)())
{
    std::vector<const T*> all;
    for (const PluginStage stage : {PluginStage::kEntryPoint, PluginStage::kApplication})
        for (const PluginAuthoring& plugin : plugin_authoring())
            if (plugin.stage == stage && plugin.*pieces) {
                const std::span<const T* const> own = (plugin.*pieces)();
                all.insert(all.end(), own.begin(), own.end());
            }
    return all;
}

}  // namespace

AssetHandlers builtin_asset_handlers()
{
    static const std::vector<const AssetHandler*> handlers = gather<AssetHandler>(&PluginAuthoring::asset_handlers);
    return handlers;
}

EffectAuthorings builtin_effect_authorings()
{
    static const std::vector<const EffectAuthoring*> authorings =
        gather<EffectAuthoring>(&PluginAuthoring::effect_authorings);
    return authorings;
}

}  // namespace lumivera
