#pragma once

#include "render/fixed_function.h"

#include <array>

namespace lumivera {

// GL state that effects set beyond the device's capability cache (blend function, current colour,
// bound texture, depth function), put back when it goes out of scope: the next effect finds GL
// as this one found it.
class SavedDrawState {
public:
    SavedDrawState()
        : gl_(FixedFunction::current()),
          blend_source_(gl_.get_blend_source()),
          blend_destination_(gl_.get_blend_destination()),
          colour_(gl_.get_color()),
          texture_(gl_.get_bound_texture()),
          depth_function_(gl_.get_depth_func())
    {
    }
    SavedDrawState(const SavedDrawState&) = delete;
    SavedDrawState& operator=(const SavedDrawState&) = delete;
    ~SavedDrawState()
    {
        gl_.blend_func(blend_source_, blend_destination_);
        gl_.color(colour_[0], colour_[1], colour_[2], colour_[3]);
        gl_.bind_texture(texture_);
        gl_.depth_func(depth_function_);
    }

private:
    FixedFunction& gl_;
    uint32_t blend_source_;
    uint32_t blend_destination_;
    std::array<float, 4> colour_;
    uint32_t texture_;
    uint32_t depth_function_;
};

}  // namespace lumivera
