/*
 * Formats a class id as two zero-padded hex words for messages.
 */
#include "core/class_id.h"

#include <cstdio>

namespace lumivera {

std::string ClassId::to_string() const
{
    char text[32];
    std::snprintf(text, sizeof text, " (0x%08x, 0x%08x)", first_, second_);
    return text;
}

}  // namespace lumivera
