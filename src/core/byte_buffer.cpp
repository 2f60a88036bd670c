#include "core/byte_buffer.h"

#include <sys/mman.h>

namespace lumivera {

namespace {

#if defined(MADV_HUGEPAGE) && defined(MADV_POPULATE_WRITE)
constexpr size_t kAlignment = size_t(2) << 20;  // a huge page

// Only whole huge pages inside the buffer: the advice must not reach a neighbour's memory. The
// buffer is about to be written whole, so its pages are made present in one call rather than one
// fault at a time. A refusal of either (no transparent huge pages, an older kernel) leaves
// ordinary pages faulted on first write, which work as well.
void advise_huge_pages(void* buffer, size_t bytes)
{
    const size_t whole = bytes / kAlignment * kAlignment;
    if (whole == 0) return;
    ::madvise(buffer, whole, MADV_HUGEPAGE);
    ::madvise(buffer, whole, MADV_POPULATE_WRITE);
}
#else
// No huge pages to ask for (a browser's memory): ordinary buffers.
constexpr size_t kAlignment = __STDCPP_DEFAULT_NEW_ALIGNMENT__;

void advise_huge_pages(void*, size_t) {}
#endif

}  // namespace

void* allocate_large_buffer(size_t bytes)
{
    void* buffer = ::operator new (bytes, std::align_val_t{kAlignment});
    advise_huge_pages(buffer, bytes);
    return buffer;
}

void free_large_buffer(void* buffer)
{
    // The unsized form: clang declares the sized one only with -fsized-deallocation.
    ::operator delete (buffer, std::align_val_t{kAlignment});
}

}  // namespace lumivera
