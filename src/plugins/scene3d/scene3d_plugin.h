#pragma once

namespace lumivera {

class ClassRegistryC;

// Registers the classes of this plug-in: 3D scenes and the simple engine that shows them.
void register_scene3d_plugin(ClassRegistryC& registry);

}  // namespace lumivera
