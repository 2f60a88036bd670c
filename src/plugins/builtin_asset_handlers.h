#pragma once

#include "describe/asset_handler.h"

namespace lumivera {

// The asset handlers of the plug-ins' classes, in the player's order of classes: what build and
// inspect do with the files of pictures, 3D scenes, splines and nested scenes.
AssetHandlers builtin_asset_handlers();

}  // namespace lumivera
