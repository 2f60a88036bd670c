#include "timeline/parameter_references.h"

#include "core/effect.h"

namespace lumivera {

void update_effect_parameter_references(EffectC& effect)
{
    // Parameters are not part of the object model yet: once they are, walk
    // effect.get_parameter_group(g) -> group->get_parameter(p) -> parameter->update_references()
    // for every group and parameter, skipping null entries.
    (void)effect;
}

}  // namespace lumivera
