#include "plugins/image/lzo_block.h"

#include <algorithm>
#include <lzo/lzo1x.h>

#include <memory>

namespace lumivera {

namespace {

bool lzo_ready()
{
    // lzo_init only checks the library's build against its header; once is enough.
    static const bool ready = lzo_init() == LZO_E_OK;
    return ready;
}

}  // namespace

LzoDecodeResult decompress_lzo_block(std::span<const uint8_t> block, std::span<uint8_t> out)
{
    LzoDecodeResult result;
    if (!lzo_ready()) return result;
    uint8_t spare = 0;  // the decompressor wants a real pointer even for an empty output
    uint8_t* destination = out.empty() ? &spare : out.data();
    const uint8_t* source = block.empty() ? &spare : block.data();
    lzo_uint written = out.size();
    const int code = lzo1x_decompress_safe(source, block.size(), destination, &written, nullptr);
    result.ok = code == LZO_E_OK && written <= out.size();
    result.written = result.ok ? written : 0;
    // The decompressor reports how far it got also when it fails, and writes nothing past that.
    result.reached = std::min<size_t>(written, out.size());
    return result;
}

std::vector<uint8_t> compress_lzo_block(std::span<const uint8_t> data)
{
    if (!lzo_ready()) return {};
    // The library's documented worst case for incompressible input.
    const size_t capacity = data.size() + data.size() / 16 + 64 + 3;
    std::vector<uint8_t> out(capacity);
    auto work = std::make_unique_for_overwrite<uint8_t[]>(LZO1X_1_MEM_COMPRESS);
    uint8_t spare = 0;
    lzo_uint written = capacity;
    const int code =
        lzo1x_1_compress(data.empty() ? &spare : data.data(), data.size(), out.data(), &written, work.get());
    if (code != LZO_E_OK) return {};
    out.resize(written);
    return out;
}

}  // namespace lumivera
