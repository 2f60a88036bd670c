#pragma once

namespace lumivera {

class ClassRegistryC;

// Registers the classes of this plug-in: pictures and the image effect.
void register_image_plugin(ClassRegistryC& registry);

}  // namespace lumivera
