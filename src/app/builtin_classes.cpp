#include "app/builtin_classes.h"

#include "core/class_registry.h"

namespace lumivera {

void register_builtin_classes(ClassRegistryC& registry)
{
    // Each plug-in adds its descriptor here as it joins the program: the GL device driver, the
    // picture importer and image effect, the spline, scene and spectrum classes.
    (void)registry;
}

}  // namespace lumivera
