#pragma once

#include <cstdint>
#include <optional>

namespace lumivera {

class CompositionC;

// Admits one level of nested drawing (a scene drawn inside a scene, or into a picture) while it
// lives. A document may nest a composition in itself, directly or through other scenes and
// rendered pictures; the levels are bounded, and so is the number of nested traversals under one
// outermost one, so that several self-references per level cannot multiply without end.
class NestedRenderLevel {
public:
    static constexpr int kMaxDepth = 16;
    static constexpr int kMaxTraversals = 1024;

    NestedRenderLevel();
    NestedRenderLevel(const NestedRenderLevel&) = delete;
    NestedRenderLevel& operator=(const NestedRenderLevel&) = delete;
    ~NestedRenderLevel();

    // False when the level is refused: draw nothing.
    bool admitted() const { return admitted_; }

    static int current_depth();

private:
    bool admitted_ = false;
};

// The nested time for `time` ticks, in [0, length): lengths are added while it is negative and
// subtracted while it is at or beyond `length`. A nested composition loops, and its layers end at
// its length: the length itself and its multiples are its start again, not a blank frame.
// Nothing without a positive length.
std::optional<int32_t> wrap_nested_time(int32_t time, int32_t length);

// The power of two nearest to `value` (the lower one only when strictly nearer); 0 for 0 and
// below.
int32_t nearest_power_of_two(int32_t value);

// Draws `composition`'s layers at `time` wrapped into its length, when the nesting allows.
void render_nested(const CompositionC& composition, int32_t time);

}  // namespace lumivera
