#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace lumivera {

// Buffers from this size on are large buffers (below).
inline constexpr size_t kLargeBufferBytes = size_t(4) << 20;

// A large buffer starts on a 2 MiB boundary, is offered transparent huge pages and has its pages
// made present at once: faulting a large picture in 4 KiB page by page costs far more than
// decoding it. Like any ByteBuffer, it is meant to be written whole.
void* allocate_large_buffer(size_t bytes);
void free_large_buffer(void* buffer);

// An allocator whose value-less construction leaves bytes as they are, so that a buffer sized
// for data about to be read or decoded into it is not zero-filled first (for large pictures the
// fill costs about as much as the decoding). Large buffers come from allocate_large_buffer.
template <typename T>
struct DefaultInitAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = DefaultInitAllocator<U>;
    };
    using std::allocator<T>::allocator;

    T* allocate(size_t n)
    {
        if (is_large(n)) return static_cast<T*>(allocate_large_buffer(n * sizeof(T)));
        return std::allocator<T>::allocate(n);
    }
    void deallocate(T* p, size_t n)
    {
        if (is_large(n))
            free_large_buffer(p);
        else
            std::allocator<T>::deallocate(p, n);
    }

    template <typename U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>)
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args)
    {
        std::construct_at(p, std::forward<Args>(args)...);
    }

private:
    static bool is_large(size_t n) { return n >= kLargeBufferBytes / sizeof(T) && n <= SIZE_MAX / sizeof(T); }
};

// Bytes that `ByteBuffer(n)` and `resize` leave unwritten; the writer must fill all of them.
using ByteBuffer = std::vector<uint8_t, DefaultInitAllocator<uint8_t>>;

}  // namespace lumivera
