#include "plugins/builtin_classes.h"

#include "core/class_registry.h"
#include "gldevice/gl_device_driver.h"
#include "plugins/image/image_plugin.h"
#include "plugins/scene/scene_plugin.h"
#include "plugins/scene3d/scene3d_plugin.h"
#include "plugins/spectrum/spectrum_plugin.h"
#include "plugins/spline/spline_plugin.h"

namespace lumivera {

namespace {

using RegisterPlugin = void (*)(ClassRegistryC& registry);

// A plug-in is one line here, in the player's order of classes: first those the entry point
// registers, then those the application registers when it starts. What build and inspect do with
// a plug-in's files is its line in builtin_asset_handlers.cpp, in the same order.
constexpr RegisterPlugin kEntryPointPlugins[] = {register_image_plugin, register_scene3d_plugin, register_spline_plugin};
constexpr RegisterPlugin kApplicationPlugins[] = {register_scene_plugin, register_spectrum_plugin};

}  // namespace

void register_builtin_classes(ClassRegistryC& registry)
{
    registry.register_class(GlDeviceDriver::descriptor());
    for (RegisterPlugin register_plugin : kEntryPointPlugins) register_plugin(registry);
}

void register_application_classes(ClassRegistryC& registry)
{
    for (RegisterPlugin register_plugin : kApplicationPlugins) register_plugin(registry);
}

void register_all_classes(ClassRegistryC& registry)
{
    register_builtin_classes(registry);
    register_application_classes(registry);
}

}  // namespace lumivera
