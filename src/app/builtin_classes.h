#pragma once

namespace lumivera {

class ClassRegistryC;

// Registers every plug-in class compiled into the program, in the order the player has them.
void register_builtin_classes(ClassRegistryC& registry);

}  // namespace lumivera
