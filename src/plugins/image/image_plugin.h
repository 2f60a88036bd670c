#pragma once

#include "describe/effect_authoring.h"

#include "describe/asset_handler.h"

namespace lumivera {

class ClassRegistryC;

// Registers the classes of this plug-in: pictures and the image effect.
void register_image_plugin(ClassRegistryC& registry);
// What build and inspect do with the files of its classes: the pictures of a "PNG Image".
AssetHandlers image_asset_handlers();
// What build and check do with its effects beyond what every effect gets.
EffectAuthorings image_effect_authorings();

}  // namespace lumivera
