#include "app/builtin_classes.h"

#include "core/class_registry.h"
#include "gldevice/gl_device_driver.h"
#include "plugins/image/image_effect.h"
#include "plugins/image/png_image.h"
#include "plugins/scene/scene.h"
#include "plugins/scene/scene_effect.h"
#include "plugins/scene/scene_to_image.h"
#include "plugins/scene/shared_buffer.h"
#include "plugins/scene3d/ase_importer.h"
#include "plugins/scene3d/simple_engine_effect.h"
#include "plugins/spectrum/audio_spectrum.h"
#include "plugins/spline/spline_effect.h"
#include "plugins/spline/spline_importer.h"

namespace lumivera {

void register_builtin_classes(ClassRegistryC& registry)
{
    registry.register_class(GlDeviceDriver::descriptor());
    registry.register_class(&ImageEffectC::descriptor());
    registry.register_class(&PngImageC::descriptor());
    registry.register_class(&SimpleEngineEffectC::descriptor());
    registry.register_class(&AseImporterC::descriptor());
    registry.register_class(&SplineEffectC::descriptor());
    registry.register_class(&SplineImporterC::descriptor());
}

void register_application_classes(ClassRegistryC& registry)
{
    registry.register_class(&SceneEffectC::descriptor());
    registry.register_class(&SceneC::descriptor());
    registry.register_class(&SceneToImageC::descriptor());
    registry.register_class(&SharedBufferC::descriptor());
    registry.register_class(&AudioSpectrumC::descriptor());
}

void register_all_classes(ClassRegistryC& registry)
{
    register_builtin_classes(registry);
    register_application_classes(registry);
}

}  // namespace lumivera
