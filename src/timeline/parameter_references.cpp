/*
 * Two walks over parameter registrations: one makes an effect's file and link parameters register
 * themselves, the other unregisters a file handle from every file parameter that listed it.
 */
#include "timeline/parameter_references.h"

#include "params/file_parameter.h"
#include "params/link_parameter.h"
#include "params/parameter_group.h"
#include "timeline/effect.h"
#include "timeline/file_handle.h"

namespace lumivera {

void update_effect_parameter_references(EffectC& effect)
{
    for (int g = 0; g < effect.get_parameter_group_count(); ++g) {
        const ParameterGroupC* group = effect.get_parameter_group(g);
        if (!group) continue;
        for (int p = 0; p < group->get_parameter_count(); ++p) {
            ParameterC* parameter = group->get_parameter(p);
            // Parameters of any other type are skipped.
            if (auto* file = dynamic_cast<FileParameterC*>(parameter))
                file->update_references();
            else if (auto* link = dynamic_cast<LinkParameterC*>(parameter))
                link->update_references();
        }
    }
}

void drop_file_references(FileHandleC& handle)
{
    for (int i = 0; i < handle.get_reference_count(); ++i)
        if (auto* file = dynamic_cast<FileParameterC*>(handle.get_reference(i))) file->drop_file(&handle);
    // Emptied after the loop, so entries that are not file parameters are dropped too.
    handle.clear_references();
}

}  // namespace lumivera
