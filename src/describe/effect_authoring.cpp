/*
 * Small helpers shared by plug-ins' effect checks: matching a piece to an effect class, reaching
 * an effect's attributes, gathering the files a file parameter can show, and formatting numbers
 * and names for warning lines.
 */
#include "describe/effect_authoring.h"

#include "params/controller.h"
#include "params/file_key.h"
#include "params/file_parameter.h"
#include "params/parameter_group.h"
#include "timeline/effect.h"

#include <cstdio>

namespace lumivera {

bool looks_at(const EffectAuthoring& authoring, ClassId id)
{
    const ClassId own = authoring.get_class_id();
    // A default-constructed id stands for every class, so such a piece looks at each effect.
    return own == ClassId() || own == id;
}

const ParameterC* effect_attribute(const EffectC& effect, int index)
{
    const ParameterGroupC* attributes = effect.get_parameter_group(1);
    return attributes ? attributes->get_parameter(index) : nullptr;
}

std::vector<const FileHandleC*> files_shown(const FileParameterC& parameter)
{
    // The constant file always comes first, even when null; key files follow only while the
    // parameter is animated, and keys that are not file keys are skipped.
    std::vector<const FileHandleC*> shown{parameter.get_constant_file()};
    if (const ControllerC* controller = parameter.get_controller(); controller && parameter.is_animated())
        for (int k = 0; k < controller->get_key_count(); ++k)
            if (const auto* key = dynamic_cast<const FileKeyC*>(controller->get_key(k)))
                shown.push_back(key->get_file());
    return shown;
}

std::string warning_number(double value)
{
    char text[32];
    // %g keeps six significant digits: 0.5 prints as 0.5, 1234567 as 1.23457e+06.
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::string in_quotes(std::string_view text)
{
    return "\"" + std::string(text) + "\"";
}

}  // namespace lumivera
