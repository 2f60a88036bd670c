#pragma once

#include "describe/asset_handler.h"

namespace lumivera {

class ClassRegistryC;

// Registers the classes of this plug-in: splines and the spline effect.
void register_spline_plugin(ClassRegistryC& registry);
// What build and inspect do with the files of its classes: the knots of a "SPLINE model".
AssetHandlers spline_asset_handlers();

}  // namespace lumivera
