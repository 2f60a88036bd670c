#pragma once

#include "core/device_driver.h"
#include "core/render_buffer.h"
#include "gldevice/saved_draw_state.h"
#include "render/fixed_function.h"

#include <array>

namespace lumivera {

// Draws into `buffer` for as long as it lives, in the middle of someone else's frame. Afterwards
// the device has its previous target again, and the frame finds what it left: the capability
// cache and the capabilities themselves (a nested effect may switch one behind the cache), the
// matrices and matrix mode, the GL viewport and scissor box, depth writes, clear colour and the
// draw state of SavedDrawState (switching targets re-applies the device's viewport, which would
// otherwise reset the model-view matrix).
class OffscreenPass {
public:
    OffscreenPass(DeviceDriverC& device, RenderBufferC& buffer)
        : device_(device),
          gl_(FixedFunction::current()),
          matrix_mode_(gl_.get_matrix_mode()),
          projection_(gl_.get_matrix(gl::kProjection)),
          modelview_(gl_.get_matrix(gl::kModelview)),
          viewport_(gl_.get_viewport()),
          scissor_(gl_.get_scissor_box()),
          depth_writes_(gl_.get_depth_mask()),
          clear_colour_(gl_.get_clear_color())
    {
        for (size_t i = 0; i < kCapabilities.size(); ++i) enabled_[i] = gl_.is_enabled(kCapabilities[i]);
        device_.push_enable_state();
        previous_ = device_.set_render_target(&buffer);
    }
    OffscreenPass(const OffscreenPass&) = delete;
    OffscreenPass& operator=(const OffscreenPass&) = delete;
    ~OffscreenPass()
    {
        device_.set_render_target(previous_);
        device_.pop_enable_state();
        // The cache only puts back what it recorded as changed; a capability switched behind
        // its back (an engine's depth test) must come back too.
        for (size_t i = 0; i < kCapabilities.size(); ++i) {
            if (gl_.is_enabled(kCapabilities[i]) == enabled_[i]) continue;
            if (enabled_[i]) gl_.enable(kCapabilities[i]);
            else gl_.disable(kCapabilities[i]);
        }
        gl_.matrix_mode(gl::kProjection);
        gl_.load_matrix(projection_);
        gl_.matrix_mode(gl::kModelview);
        gl_.load_matrix(modelview_);
        gl_.matrix_mode(matrix_mode_);
        gl_.viewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
        gl_.scissor(scissor_[0], scissor_[1], scissor_[2], scissor_[3]);
        gl_.depth_mask(depth_writes_);
        gl_.clear_color(clear_colour_[0], clear_colour_[1], clear_colour_[2], clear_colour_[3]);
    }

    // The target before this pass.
    RenderBufferC* previous() const { return previous_; }

private:
    static constexpr std::array<uint32_t, 5> kCapabilities{gl::kBlend, gl::kScissorTest, gl::kTexture2D,
                                                           gl::kDepthTest, gl::kCullFace};

    DeviceDriverC& device_;
    FixedFunction& gl_;
    const SavedDrawState draw_state_;
    RenderBufferC* previous_ = nullptr;
    uint32_t matrix_mode_;
    GlMatrix projection_;
    GlMatrix modelview_;
    std::array<int, 4> viewport_;
    std::array<int, 4> scissor_;
    bool depth_writes_;
    std::array<float, 4> clear_colour_;
    std::array<bool, kCapabilities.size()> enabled_{};
};

}  // namespace lumivera
