#pragma once

#include "describe/asset_handler.h"
#include "describe/effect_authoring.h"

namespace lumivera {

// The 3D scene plug-in's pieces of build, inspect and check, beside its registration
// (plugins/scene3d/scene3d_plugin.h): its 3D scenes, converted from model files, and the
// Simple Engine's "fov_from_camera" and warnings.
AssetHandlers import3d_asset_handlers();
EffectAuthorings import3d_effect_authorings();

}  // namespace lumivera
