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
    // The buffer is about to be written whole, so its pages are made present in one call rather
    // than one fault at a time. A refusal of either (no transparent huge pages, an older kernel)
    // leaves ordinary pages faulted on first write, which work as well.
    const size_t whole = bytes / kHugePageBytes * kHugePageBytes;
    if (whole == 0) return buffer;
    ::madvise(buffer, whole, MADV_HUGEPAGE);
    ::madvise(buffer, whole, MADV_POPULATE_WRITE);
    return buffer;
}

void free_large_buffer(void* buffer)
{
    // The unsized form: clang declares the sized one only with -fsized-deallocation.
    ::operator delete(buffer, std::align_val_t{kHugePageBytes});
}

}  // namespace lumivera
