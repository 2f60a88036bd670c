#pragma once

namespace lumivera {

class ClassRegistryC;

// Registers the classes of this plug-in: nested compositions, their effect and the render-to-picture sources.
void register_scene_plugin(ClassRegistryC& registry);

}  // namespace lumivera
