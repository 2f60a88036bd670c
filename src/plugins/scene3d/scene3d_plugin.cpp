/*
 * Makes the plug-in's two classes known to the class registry: the simple engine effect and the
 * ASE importer, each through its descriptor.
 */
#include "plugins/scene3d/scene3d_plugin.h"

#include "core/class_registry.h"
#include "plugins/scene3d/ase_importer.h"
#include "plugins/scene3d/simple_engine_effect.h"

namespace lumivera {

void register_scene3d_plugin(ClassRegistryC& registry)
{
    registry.register_class(&SimpleEngineEffectC::descriptor());
    registry.register_class(&AseImporterC::descriptor());
}

}  // namespace lumivera
