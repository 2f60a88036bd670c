#include "platform/message_box.h"

#include <cstdio>

namespace lumivera {

void show_message_box(std::string_view caption, std::string_view text)
{
    std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(caption.size()), caption.data(),
                 static_cast<int>(text.size()), text.data());
}

}  // namespace lumivera
