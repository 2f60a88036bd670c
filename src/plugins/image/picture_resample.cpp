/*
 * Chooses power-of-two texture sides and scales pixel rows to them. texture_side rounds a side to
 * a nearby power of two, and texture_size caps each side at half of the GL maximum.
 * resample_bilinear then fills a target of those sides from the source, using 16.16 fixed-point
 * positions.
 */
#include "plugins/image/picture_resample.h"

#include <algorithm>
#include <cstddef>

namespace lumivera {

int texture_side(int side)
{
    if (side < 1) return 1;
    // The smallest power of two not below the side, found by doubling its lowest set bit.
    int power = side & -side;
    while (power < side) power *= 2;
    // For example, side 300 has lowest set bit 4, which doubles to 512, so half is 256.
    const int half = power / 2;
    // The side rounds down only when it lies much closer to half. For 300: 44 < (512 - 300) / 2 =
    // 106, so the result is 256. For 400: 144 is not below 56, so the result is 512.
    if (side - half < (power - side) / 2) return half;
    return power;
}

TextureSize texture_size(int width, int height, int max_texture_size)
{
    // For example, a maximum of 4096 caps sides at 2048. A maximum below 2 still allows one texel.
    const int limit = std::max(1, max_texture_size / 2);
    return {std::min(texture_side(width), limit), std::min(texture_side(height), limit)};
}

namespace {

// Fixed-point step from the first to the last source sample across the target. A one-pixel
// target has no span to walk and stays on the first sample.
uint32_t resample_step(int source_side, int target_side)
{
    if (target_side <= 1) return 0;
    // For example, source 300 and target 256 give a step of 299 * 65536 / 255 = 76844. The last
    // target pixel then sits at 298 plus a fraction just below 1, since the division truncates.
    return uint32_t((uint64_t(source_side - 1) * 65536u) / uint64_t(target_side - 1));
}

}  // namespace

void resample_bilinear(std::span<const uint8_t> source, int source_width, int source_height, std::span<uint8_t> target,
                       int target_width, int target_height, int bytes_per_pixel)
{
    // Unsupported depths, bad sides and short buffers all return without writing any target byte.
    if (bytes_per_pixel != 1 && bytes_per_pixel != 3 && bytes_per_pixel != 4) return;
    if (source_width < 1 || source_height < 1 || target_width < 1 || target_height < 1) return;
    // 16.16 positions hold sides up to 65536.
    if (source_width > 65536 || source_height > 65536) return;
    const size_t bpp = size_t(bytes_per_pixel);
    const size_t source_row = size_t(source_width) * bpp;
    const size_t target_row = size_t(target_width) * bpp;
    if (source.size() < source_row * size_t(source_height)) return;
    if (target.size() < target_row * size_t(target_height)) return;

    const uint32_t step_x = resample_step(source_width, target_width);
    const uint32_t step_y = resample_step(source_height, target_height);
    uint32_t fy = 0;
    for (int r = 0; r < target_height; ++r, fy += step_y) {
        const int y0 = int(fy >> 16);
        // The clamp keeps the last row and the last column from reading a neighbour past the edge.
        const int y1 = std::min(y0 + 1, source_height - 1);
        const uint32_t wy = fy & 0xFFFF;
        const uint8_t* row0 = source.data() + size_t(y0) * source_row;
        const uint8_t* row1 = source.data() + size_t(y1) * source_row;
        uint8_t* out = target.data() + size_t(r) * target_row;
        uint32_t fx = 0;
        for (int c = 0; c < target_width; ++c, fx += step_x) {
            const int x0 = int(fx >> 16);
            const int x1 = std::min(x0 + 1, source_width - 1);
            const uint32_t wx = fx & 0xFFFF;
            const size_t a = size_t(x0) * bpp;
            const size_t b = size_t(x1) * bpp;
            for (size_t k = 0; k < bpp; ++k) {
                // Each channel is blended across x on both rows, and the two results are then
                // blended across y, with weights taken from the low 16 bits of the position.
                const uint32_t top = (row0[a + k] * (65535 - wx) + row0[b + k] * wx) >> 16;
                const uint32_t bottom = (row1[a + k] * (65535 - wx) + row1[b + k] * wx) >> 16;
                *out++ = uint8_t((bottom * wy + top * (65535 - wy)) >> 16);
            }
        }
    }
}

}  // namespace lumivera
