#include "app/builtin_classes.h"

#include "core/class_registry.h"
#include "gldevice/gl_device_driver.h"
#include "plugins/image/image_plugin.h"
#include "plugins/scene/scene_plugin.h"
#include "plugins/scene3d/import/scene3d_assets.h"
#include "plugins/scene3d/scene3d_plugin.h"
#include "plugins/spectrum/spectrum_plugin.h"
#include "plugins/spline/spline_plugin.h"

#include <vector>

namespace lumivera {

namespace {

// What the application takes of a plug-in: its classes, and what build and inspect do with the
// files of those classes (null when they carry nothing to import).
struct BuiltinPlugin {
    void (*register_classes)(ClassRegistryC& registry);
    AssetHandlers (*asset_handlers)();
};

// A plug-in is one line here, in the player's order of classes: first those the entry point
// registers, then those the application registers when it starts.
constexpr BuiltinPlugin kEntryPointPlugins[] = {
    {register_image_plugin, image_asset_handlers},
    {register_scene3d_plugin, scene3d_asset_handlers},
    {register_spline_plugin, spline_asset_handlers},
};
constexpr BuiltinPlugin kApplicationPlugins[] = {
    {register_scene_plugin, scene_asset_handlers},
    {register_spectrum_plugin, nullptr},
};

}  // namespace

void register_builtin_classes(ClassRegistryC& registry)
{
    registry.register_class(GlDeviceDriver::descriptor());
    for (const BuiltinPlugin& plugin : kEntryPointPlugins) plugin.register_classes(registry);
}

void register_application_classes(ClassRegistryC& registry)
{
    for (const BuiltinPlugin& plugin : kApplicationPlugins) plugin.register_classes(registry);
}

void register_all_classes(ClassRegistryC& registry)
{
    register_builtin_classes(registry);
    register_application_classes(registry);
}

AssetHandlers builtin_asset_handlers()
{
    static const std::vector<const AssetHandler*> handlers = [] {
        std::vector<const AssetHandler*> all;
        for (const auto& plugins : {std::span<const BuiltinPlugin>(kEntryPointPlugins),
                                    std::span<const BuiltinPlugin>(kApplicationPlugins)})
            for (const BuiltinPlugin& plugin : plugins) {
                if (!plugin.asset_handlers) continue;
                const AssetHandlers own = plugin.asset_handlers();
                all.insert(all.end(), own.begin(), own.end());
            }
        return all;
    }();
    return handlers;
}

}  // namespace lumivera
