/*
 * Gets the viewport by asking query_interface for the viewport category.
 */
#include "core/device_driver.h"
#include "core/class_ids.h"

#include "core/viewport.h"

namespace lumivera {

ViewportC* DeviceDriverC::query_viewport()
{
    return dynamic_cast<ViewportC*>(query_interface(super_class::kViewport));
}

}  // namespace lumivera
