#pragma once

#include <cstdint>
#include <span>

namespace lumivera {

// Texture sides are powers of two. A side goes to the nearer of the two powers around it, with a
// bias upwards: it is rounded down only below about four thirds of the lower power (70 -> 64,
// 90 -> 128). Sides below 1 answer 1.
int texture_side(int side);

struct TextureSize {
    int width = 0;
    int height = 0;
};

// The texture size for a picture, each side limited to half the device's largest texture
// (`max_texture_size`, as GL_MAX_TEXTURE_SIZE answers it) and never below 1.
TextureSize texture_size(int width, int height, int max_texture_size);

// Bilinear resampling in 16.16 fixed point for 1, 3 or 4 bytes per pixel (other depths leave
// `target` untouched). The weights are 65535 - w and w, so a full 255 comes out as 253; pictures
// have always looked like that. A target side of 1 samples the first source row or column.
// Both spans must hold their width x height x bytes_per_pixel bytes; otherwise nothing is written.
void resample_bilinear(std::span<const uint8_t> source, int source_width, int source_height, std::span<uint8_t> target,
                       int target_width, int target_height, int bytes_per_pixel);

}  // namespace lumivera
