#include "platform/message_box.h"

#include <cstdio>

namespace lumivera {

int message_box(std::string_view text, std::string_view caption)
{
    std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(caption.size()), caption.data(),
                 static_cast<int>(text.size()), text.data());
    std::fflush(stderr);
    return kMessageBoxOk;
}

}  // namespace lumivera
