/*
 * Fills a class registry from the plug-in list in two stages, the GL device driver and entry-point
 * plug-ins before the application's plug-ins, and register_all_classes runs both stages in that
 * order.
 */
#include "plugins/builtin_classes.h"

#include "core/class_registry.h"
#include "gldevice/gl_device_driver.h"
#include "plugins/plugin_list.h"

namespace lumivera {

namespace {

void register_stage(ClassRegistryC& registry, PluginStage stage)
{
    // Within a stage, plug-ins register in the list's order.
    for (const PluginClasses& plugin : plugin_classes())
        if (plugin.stage == stage) plugin.register_classes(registry);
}

}  // namespace

void register_builtin_classes(ClassRegistryC& registry)
{
    registry.register_class(GlDeviceDriver::descriptor());
    register_stage(registry, PluginStage::kEntryPoint);
}

void register_application_classes(ClassRegistryC& registry)
{
    register_stage(registry, PluginStage::kApplication);
}

void register_all_classes(ClassRegistryC& registry)
{
    register_builtin_classes(registry);
    register_application_classes(registry);
}

}  // namespace lumivera
