/*
 * Bounds nested drawing with two counters shared by every level. A NestedRenderLevel holds one
 * level while it lives, and render_nested wraps the time into the composition's length, takes a
 * level and draws its layers.
 */
#include "plugins/scene/nested_render.h"

#include "timeline/composition.h"
#include "timeline/layer_traversal.h"

namespace lumivera {

namespace {
// One thread draws everything, so one count serves all nesting.
int g_depth = 0;
int g_traversals = 0;
}  // namespace

NestedRenderLevel::NestedRenderLevel()
{
    // Each outermost level starts a fresh traversal budget, which counts every level admitted
    // under it, itself included.
    if (g_depth == 0) g_traversals = 0;
    if (g_depth >= kMaxDepth || g_traversals >= kMaxTraversals) return;
    ++g_depth;
    ++g_traversals;
    admitted_ = true;
}

NestedRenderLevel::~NestedRenderLevel()
{
    // A refused level never raised the depth, so only an admitted one lowers it.
    if (admitted_) --g_depth;
}

int NestedRenderLevel::current_depth()
{
    return g_depth;
}

std::optional<int32_t> wrap_nested_time(int32_t time, int32_t length)
{
    if (length <= 0) return std::nullopt;
    // The same result as adding or subtracting one length at a time, without the loop.
    int64_t rest = int64_t(time) % length;
    // % keeps the sign of time: -5 with length 100 gives -5, which then becomes 95.
    if (rest < 0) rest += length;
    return int32_t(rest);
}

int32_t nearest_power_of_two(int32_t value)
{
    if (value <= 0) return 0;
    int64_t above = 1;
    while (above < value) above <<= 1;
    const int64_t below = above / 2;
    const int64_t result = (value - below < (above - value) / 2) ? below : above;
    return result > INT32_MAX ? int32_t(1 << 30) : int32_t(result);
}

void render_nested(const CompositionC& composition, int32_t time)
{
    const std::optional<int32_t> nested_time = wrap_nested_time(time, composition.get_length());
    if (!nested_time) return;
    // The level lives until return, so the depth stays raised for the whole of render_layers.
    const NestedRenderLevel level;
    if (!level.admitted()) return;
    render_layers(composition, *nested_time);
}

}  // namespace lumivera
