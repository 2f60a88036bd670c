#pragma once

#include <filesystem>
#include <string>

namespace lumivera {

// Writes the document's thumbnail to `png` as `lumivera thumbnail` makes it (the frame at its
// "thumbnail" marker, else its first marker, else a third of the way in, 256 pixels on the
// longer side), by running that command. The one place a capture makes its thumbnail. False
// with one line in `error`; the command's own messages go to `log`.
bool write_thumbnail(const std::filesystem::path& document, const std::filesystem::path& png,
                     const std::filesystem::path& log, std::string& error);

}  // namespace lumivera
