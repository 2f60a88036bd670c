#pragma once

#include "render/saved_gl_state.h"

#include <array>

namespace lumivera {

// Everything drawing a textured quad over a finished frame changes, put back when it goes out of
// scope, so that the next frame draws as if nothing had been drawn over this one. Sets up that
// drawing: pixel coordinates of the whole `width` x `height` surface, texturing modulated by the
// current colour, blending, nothing else that would change the quad's pixels (lighting, fog,
// tests, clip planes, logic op, colour arrays, texture matrix). The four capabilities the
// device records are switched in a level of their own, so its record stays true.
class SavedOverlayState {
public:
    SavedOverlayState(int width, int height)
        : gl_(FixedFunction::current()),
          saved_(SavedGlState::kDrawState | SavedGlState::kMatrices | SavedGlState::kTextureMatrix |
                     SavedGlState::kViewport | SavedGlState::kColourMask | SavedGlState::kTextureEnvironment |
                     SavedGlState::kQuadArrays | SavedGlState::kCapabilityLevel,
                 kOff)
    {
        gl_.switch_on(gl::kBlend);
        gl_.switch_on(gl::kTexture2D);
        gl_.switch_off(gl::kScissorTest);
        gl_.switch_off(gl::kDepthTest);
        for (uint32_t capability : kOff)
            if (gl_.is_enabled(capability)) gl_.disable(capability);
        gl_.disable_client_state(gl::kColorArray);
        gl_.enable_client_state(gl::kVertexArray);
        gl_.enable_client_state(gl::kTextureCoordArray);
        gl_.color_mask(true, true, true, true);
        gl_.tex_env_mode(gl::kModulate);
        gl_.viewport(0, 0, width, height);
        gl_.matrix_mode(gl::kTexture);
        gl_.load_identity();
        gl_.matrix_mode(gl::kProjection);
        gl_.load_identity();
        gl_.ortho(0.0f, float(width), 0.0f, float(height), -1.0f, 1.0f);
        gl_.matrix_mode(gl::kModelview);
        gl_.load_identity();
    }

    SavedOverlayState(const SavedOverlayState&) = delete;
    SavedOverlayState& operator=(const SavedOverlayState&) = delete;

private:
    static constexpr std::array<uint32_t, 12> kOff{
        gl::kLighting,       gl::kFog,           gl::kAlphaTest,      gl::kCullFace,       gl::kStencilTest,
        gl::kColorLogicOp,   gl::kClipPlane0,    gl::kClipPlane0 + 1, gl::kClipPlane0 + 2, gl::kClipPlane0 + 3,
        gl::kClipPlane0 + 4, gl::kClipPlane0 + 5};

    FixedFunction& gl_;
    const SavedGlState saved_;
};

}  // namespace lumivera
