#include "app/builtin_classes.h"

#include "core/class_registry.h"
#include "plugins/image/png_image.h"
#include "plugins/spectrum/audio_spectrum.h"

namespace lumivera {

void register_builtin_classes(ClassRegistryC& registry)
{
    // Each plug-in adds its descriptor here as it joins the program: the GL device driver, the
    // picture importer and image effect, the spline, scene and spectrum classes.
    registry.register_class(&PngImageC::descriptor());
    registry.register_class(&AudioSpectrumC::descriptor());
}

}  // namespace lumivera
