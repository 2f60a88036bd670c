#pragma once

namespace lumivera {

class ClassRegistryC;

// The plug-in classes the entry point registers, in the player's order: the GL device driver,
// the image effect and the picture importer.
void register_builtin_classes(ClassRegistryC& registry);

// The classes the application registers when it starts: nested compositions, their effect,
// the render-to-picture sources and the audio spectrum.
void register_application_classes(ClassRegistryC& registry);

// Both, in the order a running player has them, for tools that read documents without playing.
void register_all_classes(ClassRegistryC& registry);

}  // namespace lumivera
