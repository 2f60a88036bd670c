#pragma once

namespace lumivera {

class ClassRegistryC;

// Registers the classes of this plug-in: splines and the spline effect.
void register_spline_plugin(ClassRegistryC& registry);

}  // namespace lumivera
