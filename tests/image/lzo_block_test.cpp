#include "plugins/image/lzo_block.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace lumivera {
namespace {

std::vector<uint8_t> gradient(size_t n)
{
    std::vector<uint8_t> data(n);
    for (size_t i = 0; i < n; ++i) data[i] = uint8_t((i * 7) ^ (i >> 5));
    return data;
}

TEST(LzoBlock, RoundTripsCompressibleAndIncompressibleData)
{
    std::vector<uint8_t> noise(70000);
    uint32_t state = 12345;
    for (auto& b : noise) {
        state = state * 1103515245u + 12345u;
        b = uint8_t(state >> 24);
    }
    for (const auto& data :
         {std::vector<uint8_t>(100000, 0xAB), gradient(256 * 128 * 3), noise, std::vector<uint8_t>{}}) {
        const auto block = compress_lzo_block(data);
        ASSERT_FALSE(block.empty());
        EXPECT_LE(block.size(), data.size() + data.size() / 16 + 67);
        EXPECT_LE(data.size(), lzo_max_expansion(block.size()));
        std::vector<uint8_t> out(data.size());
        const auto result = decompress_lzo_block(block, out);
        ASSERT_TRUE(result.ok);
        EXPECT_EQ(result.written, data.size());
        EXPECT_EQ(out, data);
    }
}

TEST(LzoBlock, BoundsTheOutputAndRefusesBrokenData)
{
    const auto data = gradient(4096);
    const auto block = compress_lzo_block(data);

    // Output that would pass the expected size.
    std::vector<uint8_t> small(4000);
    EXPECT_FALSE(decompress_lzo_block(block, small).ok);

    // A larger buffer is only partly written, and that is accepted.
    std::vector<uint8_t> large(5000, 0xEE);
    const auto partial = decompress_lzo_block(block, large);
    EXPECT_TRUE(partial.ok);
    EXPECT_EQ(partial.written, 4096u);
    EXPECT_EQ(large[4096], 0xEE);

    // Data that ends too early.
    std::vector<uint8_t> out(4096);
    const std::vector<uint8_t> cut(block.begin(), block.end() - 3);
    EXPECT_FALSE(decompress_lzo_block(cut, out).ok);

    // Bytes left over after the end marker.
    std::vector<uint8_t> extra = block;
    extra.push_back(0);
    EXPECT_FALSE(decompress_lzo_block(extra, out).ok);

    // Garbage, including a match that points before the start of the output.
    for (const std::vector<uint8_t>& garbage :
         {std::vector<uint8_t>{}, std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}, std::vector<uint8_t>{0x11, 0x00},
          std::vector<uint8_t>{0x20, 0x00, 0xFF, 0xFF, 0x11, 0, 0}}) {
        EXPECT_FALSE(decompress_lzo_block(garbage, out).ok);
    }
}

}  // namespace
}  // namespace lumivera
