#pragma once

#include "platform/png_file.h"

#include <cstdint>
#include <span>
#include <string>

namespace lumivera {

// Decodes a texture of a 3D file, PNG or JPEG as its first bytes tell, into 24-bit RGB or, when
// it has transparency, 32-bit RGBA, top row first. Grey pictures become RGB: a texture is a
// colour, not the 8-bit alpha mask a grey picture of its own would be. `name` is only used in
// the reason given in `error`.
bool decode_texture(std::span<const uint8_t> bytes, const std::string& name, PngPicture& picture, std::string& error);

}  // namespace lumivera
