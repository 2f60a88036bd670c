#include "app/builtin_classes.h"

#include "core/class_registry.h"
#include "gldevice/gl_device_driver.h"
#include "plugins/image/image_plugin.h"
#include "plugins/scene/scene_plugin.h"
#include "plugins/scene3d/scene3d_plugin.h"
#include "plugins/spectrum/spectrum_plugin.h"
#include "plugins/spline/spline_plugin.h"

namespace lumivera {

// A plug-in is one line here, in the player's order of classes.
void register_builtin_classes(ClassRegistryC& registry)
{
    registry.register_class(GlDeviceDriver::descriptor());
    register_image_plugin(registry);
    register_scene3d_plugin(registry);
    register_spline_plugin(registry);
}

void register_application_classes(ClassRegistryC& registry)
{
    register_scene_plugin(registry);
    register_spectrum_plugin(registry);
}

void register_all_classes(ClassRegistryC& registry)
{
    register_builtin_classes(registry);
    register_application_classes(registry);
}

}  // namespace lumivera
