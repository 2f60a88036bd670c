#pragma once

#include <filesystem>
#include <string>

namespace lumivera {

// Writes the document's thumbnail to `png`: the frame at `ticks`, `size` WxH (empty: the
// document's picture size), by this program's own render command. The one place a capture makes
// its thumbnail, so that it can follow a thumbnail command when there is one. False with one line
// in `error`; the render's own messages go to `log`.
bool write_thumbnail(const std::filesystem::path& document, const std::filesystem::path& png, const std::string& size,
                     int32_t ticks, const std::filesystem::path& log, std::string& error);

}  // namespace lumivera
