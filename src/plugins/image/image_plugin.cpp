/*
 * Adds the descriptors of the image effect class and the PNG Image class to the given class
 * registry.
 */
#include "plugins/image/image_plugin.h"

#include "core/class_registry.h"
#include "plugins/image/image_effect.h"
#include "plugins/image/png_image.h"

namespace lumivera {

void register_image_plugin(ClassRegistryC& registry)
{
    registry.register_class(&ImageEffectC::descriptor());
    registry.register_class(&PngImageC::descriptor());
}

}  // namespace lumivera
