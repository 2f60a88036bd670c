#pragma once

#include <cstdint>

namespace lumivera {

// The memory all off-screen buffers of one device may take together. A document asks for a
// buffer with two numbers, so without a total a small file could claim gigabytes of pixels;
// 64 MB holds two 2048 x 2048 buffers or a dozen of the sizes nested compositions use.
class SurfaceBudget {
public:
    static constexpr uint64_t kDefaultLimit = 64ull << 20;

    explicit SurfaceBudget(uint64_t limit = kDefaultLimit) : limit_(limit) {}

    // Takes `bytes` from the budget, or nothing when they do not fit (counted as refused).
    bool reserve(uint64_t bytes)
    {
        if (bytes > limit_ - used_) {
            ++refused_;
            return false;
        }
        used_ += bytes;
        return true;
    }
    void release(uint64_t bytes) { used_ -= bytes < used_ ? bytes : used_; }
    uint64_t used() const { return used_; }
    uint64_t limit() const { return limit_; }
    int refused() const { return refused_; }

private:
    uint64_t limit_;
    uint64_t used_ = 0;
    int refused_ = 0;
};

}  // namespace lumivera
