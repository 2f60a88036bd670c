/*
 * Adds the class descriptors of the spline effect and the spline importer to the registry, in that
 * order.
 */
#include "plugins/spline/spline_plugin.h"

#include "core/class_registry.h"
#include "plugins/spline/spline_effect.h"
#include "plugins/spline/spline_importer.h"

namespace lumivera {

void register_spline_plugin(ClassRegistryC& registry)
{
    registry.register_class(&SplineEffectC::descriptor());
    registry.register_class(&SplineImporterC::descriptor());
}

}  // namespace lumivera
