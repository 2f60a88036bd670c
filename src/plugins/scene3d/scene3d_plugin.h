#pragma once

namespace lumivera {

class ClassRegistryC;

// Registers the classes of this plug-in: 3D scenes and the simple engine that shows them.
void register_scene3d_plugin(ClassRegistryC& registry);
// What build and inspect do with its 3D scenes is scene3d_asset_handlers (import/scene3d_assets.h):
// it converts model files, so it sits in the import layer above this one.

}  // namespace lumivera
