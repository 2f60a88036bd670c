/*
 * Adds the static descriptors of the plug-in's four classes to the registry: the scene effect, the
 * nested scene, the render-to-picture source and the shared buffer.
 */
#include "plugins/scene/scene_plugin.h"

#include "core/class_registry.h"
#include "plugins/scene/scene.h"
#include "plugins/scene/scene_effect.h"
#include "plugins/scene/scene_to_image.h"
#include "plugins/scene/shared_buffer.h"

namespace lumivera {

void register_scene_plugin(ClassRegistryC& registry)
{
    registry.register_class(&SceneEffectC::descriptor());
    registry.register_class(&SceneC::descriptor());
    registry.register_class(&SceneToImageC::descriptor());
    registry.register_class(&SharedBufferC::descriptor());
}

}  // namespace lumivera
