/*
 * Replaces the global operator new and delete family, and outside address-sanitizer builds also
 * malloc, calloc and realloc, to tally allocations on the calling thread. count_allocations(true)
 * resets both tallies and turns counting on. Each replacement then bumps a thread-local counter
 * and forwards to the underlying allocator. Frees are forwarded but never counted.
 */
#include "allocation_counter.h"

#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

// Only the thread that opened the scope counts: drivers run worker threads of their own.
thread_local bool counting = false;
thread_local long cxx_allocations = 0;
thread_local long c_allocations = 0;

// Without a sanitizer, which owns malloc itself, the C allocation functions are replaced too.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kCountsMalloc = false;
#else
constexpr bool kCountsMalloc = true;
#endif

void* allocate(std::size_t size) noexcept
{
    if (counting) ++cxx_allocations;
    // A zero-byte request becomes one byte, so that malloc has no reason to return null and make
    // new throw.
    return std::malloc(size ? size : 1);
}

}  // namespace

#if !defined(__SANITIZE_ADDRESS__)
extern "C" {
// The glibc entry points are called directly; calling malloc inside the malloc replacement would
// recurse into itself.
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);

void* malloc(std::size_t size)
{
    if (counting) ++c_allocations;
    return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size)
{
    if (counting) ++c_allocations;
    return __libc_calloc(count, size);
}

void* realloc(void* p, std::size_t size)
{
    if (counting) ++c_allocations;
    return __libc_realloc(p, size);
}
}
#endif

namespace lumivera::test {

long allocation_count()
{
    return cxx_allocations;
}

long any_allocation_count()
{
    // operator new goes through the replaced malloc, so this tally includes every C++ allocation
    // as well. -1 marks builds where malloc is not replaced.
    return kCountsMalloc ? c_allocations : -1;
}

void count_allocations(bool on)
{
    // Tallies are reset when counting opens, not when it closes, so they stay readable after
    // counting stops.
    if (on) cxx_allocations = c_allocations = 0;
    counting = on;
}

}  // namespace lumivera::test

void* operator new(std::size_t size)
{
    if (void* p = allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    if (void* p = allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
