#pragma once

#include "core/device_driver.h"
#include "core/render_buffer.h"
#include "render/saved_gl_state.h"

#include <array>

namespace lumivera {

// Draws into `buffer` for as long as it lives, in the middle of someone else's frame. Afterwards
// the device has its previous target again, and the frame finds what it left: the capability
// cache and the capabilities themselves (GL may have been switched behind the cache), the
// matrices and matrix mode, the GL viewport and scissor box, depth writes, clear colour and the
// draw state (switching targets re-applies the device's viewport, which would otherwise reset
// the model-view matrix).
class OffscreenPass {
public:
    OffscreenPass(DeviceDriverC& device, RenderBufferC& buffer)
        : device_(device),
          saved_(SavedGlState::kDrawState | SavedGlState::kMatrices | SavedGlState::kViewport |
                     SavedGlState::kScissorBox | SavedGlState::kDepthWrites | SavedGlState::kClearColour |
                     SavedGlState::kCapabilityLevel,
                 kCapabilities)
    {
        previous_ = device_.set_render_target(&buffer);
    }
    OffscreenPass(const OffscreenPass&) = delete;
    OffscreenPass& operator=(const OffscreenPass&) = delete;
    ~OffscreenPass() { device_.set_render_target(previous_); }

    // The target before this pass.
    RenderBufferC* previous() const { return previous_; }

private:
    static constexpr std::array<uint32_t, 5> kCapabilities{gl::kBlend, gl::kScissorTest, gl::kTexture2D, gl::kDepthTest,
                                                           gl::kCullFace};

    DeviceDriverC& device_;
    const SavedGlState saved_;
    RenderBufferC* previous_ = nullptr;
};

}  // namespace lumivera
