#pragma once

#include "describe/asset_handler.h"
#include "describe/effect_authoring.h"

namespace lumivera {

// The asset handlers of the plug-ins' classes, in the player's order of classes: what build and
// inspect do with the files of pictures, 3D scenes, splines and nested scenes.
AssetHandlers builtin_asset_handlers();
// What build and check do with the plug-ins' effects beyond what every effect gets: the members of
// an effect's description that a plug-in reads, and the warnings of its checks.
EffectAuthorings builtin_effect_authorings();

}  // namespace lumivera
