#include "core/byte_buffer.h"

#include <sys/mman.h>

namespace lumivera {

namespace {
constexpr size_t kHugePageBytes = size_t(2) << 20;
}  // namespace

void* allocate_large_buffer(size_t bytes)
{
    void* buffer = ::operator new(bytes, std::align_val_t{kHugePageBytes});
    // Only whole huge pages inside the buffer: the advice must not reach a neighbour's memory.
    // A refusal (no transparent huge pages here) leaves ordinary pages, which work as well.
    const size_t whole = bytes / kHugePageBytes * kHugePageBytes;
    if (whole > 0) ::madvise(buffer, whole, MADV_HUGEPAGE);
    return buffer;
}

void free_large_buffer(void* buffer, size_t bytes)
{
    ::operator delete(buffer, bytes, std::align_val_t{kHugePageBytes});
}

}  // namespace lumivera
