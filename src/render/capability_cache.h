#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace lumivera {

// The record of the four capabilities drawing switches most: blending, the scissor test, 2D
// texturing and the depth test. It is a stack of levels: a level pushed before an effect draws
// and popped after switches back exactly the capabilities whose record differs, and nothing
// else. Every switch goes on to GL through the seam.
//
// The graphics device owns one and hands it to the seam of its context, so that drawing without
// the device at hand (a 3D scene's meshes) still keeps the record true.
class CapabilityCache {
public:
    CapabilityCache();

    // Whether `capability` is one of the four recorded ones.
    static bool records(uint32_t capability);

    // The base level current and every capability recorded as off; GL is not touched.
    void reset();
    // A new level, starting as a copy of the current one. The stack grows past its first five
    // levels rather than refuse.
    void push();
    // Records the switch (for the four) and makes it on GL, for any capability.
    void enable(uint32_t capability);
    void disable(uint32_t capability);
    // Back to the level below, switching on GL what differs; at the base level, nothing.
    void pop();

    bool is_enabled(uint32_t capability) const;
    // How many levels are pushed.
    int depth() const { return depth_; }

private:
    using Level = std::array<uint8_t, 4>;
    static constexpr size_t kFirstLevels = 5;

    Level& current() { return levels_[size_t(depth_)]; }

    int depth_ = 0;
    std::vector<Level> levels_;
};

}  // namespace lumivera
