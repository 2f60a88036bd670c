/*
 * Keeps a stack of on/off bytes for the four recorded capabilities, one byte per capability in the
 * order of kRecorded. enable and disable write the byte at the current level and always pass the
 * switch on to the current FixedFunction. pop compares the level it leaves with the level below
 * and sends again only the switches that differ.
 */
#include "render/capability_cache.h"

#include "render/fixed_function.h"

namespace lumivera {

namespace {

constexpr std::array<uint32_t, 4> kRecorded{gl::kBlend, gl::kScissorTest, gl::kTexture2D, gl::kDepthTest};

// Where a capability's byte is in a level, or -1 for a capability that is not recorded.
int slot(uint32_t capability)
{
    for (size_t i = 0; i < kRecorded.size(); ++i)
        if (kRecorded[i] == capability) return int(i);
    return -1;
}

}  // namespace

CapabilityCache::CapabilityCache()
{
    reset();
}

bool CapabilityCache::records(uint32_t capability)
{
    return slot(capability) >= 0;
}

void CapabilityCache::reset()
{
    levels_.assign(kFirstLevels, Level{0, 0, 0, 0});
    depth_ = 0;
}

void CapabilityCache::push()
{
    // A new level is added only when the next slot does not exist yet; levels left by earlier
    // pushes are reused and overwritten.
    if (size_t(depth_) + 1 >= levels_.size()) levels_.push_back(current());
    // Taken by value first, because once the depth moves current() names the new level.
    const Level copy = current();
    ++depth_;
    current() = copy;
}

void CapabilityCache::enable(uint32_t capability)
{
    if (int i = slot(capability); i >= 0) current()[size_t(i)] = 1;
    FixedFunction::current().enable(capability);
}

void CapabilityCache::disable(uint32_t capability)
{
    if (int i = slot(capability); i >= 0) current()[size_t(i)] = 0;
    FixedFunction::current().disable(capability);
}

void CapabilityCache::pop()
{
    if (depth_ == 0) return;
    // A copy, because after the decrement current() names the level below.
    const Level left = current();
    --depth_;
    const Level& now = current();
    FixedFunction& gl = FixedFunction::current();
    for (size_t i = 0; i < kRecorded.size(); ++i) {
        if (left[i] == now[i]) continue;
        if (now[i])
            gl.enable(kRecorded[i]);
        else
            gl.disable(kRecorded[i]);
    }
}

bool CapabilityCache::is_enabled(uint32_t capability) const
{
    const int i = slot(capability);
    // A capability that is not recorded reads as off, even after enable.
    return i >= 0 && levels_[size_t(depth_)][size_t(i)] != 0;
}

}  // namespace lumivera
