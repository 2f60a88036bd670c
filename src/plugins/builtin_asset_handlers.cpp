#include "plugins/builtin_asset_handlers.h"

#include "plugins/image/image_plugin.h"
#include "plugins/scene/scene_plugin.h"
#include "plugins/scene3d/import/scene3d_assets.h"
#include "plugins/spectrum/spectrum_plugin.h"
#include "plugins/spline/spline_plugin.h"

#include <vector>

namespace lumivera {

namespace {

// One line for each plug-in whose files carry something to import, in the player's order of
// classes (builtin_classes.cpp). The player itself does without these: the web player leaves
// this file out.
constexpr AssetHandlers (*kPluginAssetHandlers[])() = {
    image_asset_handlers,
    scene3d_asset_handlers,
    spline_asset_handlers,
    scene_asset_handlers,
};

// The same for the plug-ins' effects.
constexpr EffectAuthorings (*kPluginEffectAuthorings[])() = {
    spectrum_effect_authorings,
    image_effect_authorings,
    scene3d_effect_authorings,
    spline_effect_authorings,
};

}  // namespace

AssetHandlers builtin_asset_handlers()
{
    static const std::vector<const AssetHandler*> handlers = [] {
        std::vector<const AssetHandler*> all;
        for (const auto plugin_handlers : kPluginAssetHandlers) {
            const AssetHandlers own = plugin_handlers();
            all.insert(all.end(), own.begin(), own.end());
        }
        return all;
    }();
    return handlers;
}

EffectAuthorings builtin_effect_authorings()
{
    static const std::vector<const EffectAuthoring*> authorings = [] {
        std::vector<const EffectAuthoring*> all;
        for (const auto plugin_authorings : kPluginEffectAuthorings) {
            const EffectAuthorings own = plugin_authorings();
            all.insert(all.end(), own.begin(), own.end());
        }
        return all;
    }();
    return authorings;
}

}  // namespace lumivera
