#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lumivera::bench {

// A side x side RGB picture of smooth gradients with sensor-like noise, as in photographs: LZO and
// PNG find little to shrink. A larger `shift` makes the gradients shallower (and the picture darker).
inline std::vector<uint8_t> photograph(int side, int seed, int shift)
{
    std::vector<uint8_t> pixels(size_t(side) * size_t(side) * 3);
    uint32_t state = 0x9E3779B9u * uint32_t(seed + 1);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            uint8_t* p = &pixels[(size_t(y) * size_t(side) + size_t(x)) * 3];
            p[0] = uint8_t(((x + seed * 97) >> shift) + (state & 7));
            p[1] = uint8_t(((y + x / 2) >> shift) + ((state >> 3) & 7));
            p[2] = uint8_t((((x ^ y) + seed * 31) >> (shift + 1)) + ((state >> 6) & 15));
        }
    return pixels;
}

}  // namespace lumivera::bench
