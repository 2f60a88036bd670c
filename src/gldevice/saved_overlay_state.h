#pragma once

#include "core/device_driver.h"
#include "gldevice/saved_draw_state.h"
#include "render/fixed_function.h"

#include <array>
#include <optional>

namespace lumivera {

// Everything drawing a textured quad over a finished frame changes, put back when it goes out of
// scope, so that the next frame draws as if nothing had been drawn over this one. Sets up that
// drawing: pixel coordinates of the whole `width` x `height` surface, texturing modulated by the
// current colour, blending, nothing else that would change the quad's pixels (lighting, fog,
// tests, clip planes, logic op, colour arrays, texture matrix). The four capabilities of the
// device's cache go through the device, so its record stays true.
class SavedOverlayState {
public:
    SavedOverlayState(DeviceDriverC& device, int width, int height)
        : device_(device),
          gl_(FixedFunction::current()),
          viewport_(gl_.get_viewport()),
          colour_mask_(gl_.get_color_mask()),
          matrix_mode_(gl_.get_matrix_mode()),
          texture_env_mode_(gl_.get_tex_env_mode()),
          vertices_(gl_.client_array(gl::kVertexArray)),
          texture_coordinates_(gl_.client_array(gl::kTextureCoordArray)),
          colour_array_on_(gl_.client_array(gl::kColorArray).on)
    {
        draw_state_.emplace();
        device_.push_enable_state();
        device_.enable(gl::kBlend);
        device_.enable(gl::kTexture2D);
        device_.disable(gl::kScissorTest);
        device_.disable(gl::kDepthTest);
        for (size_t i = 0; i < kOff.size(); ++i) {
            was_on_[i] = gl_.is_enabled(kOff[i]);
            if (was_on_[i]) gl_.disable(kOff[i]);
        }
        if (colour_array_on_) gl_.disable_client_state(gl::kColorArray);
        gl_.enable_client_state(gl::kVertexArray);
        gl_.enable_client_state(gl::kTextureCoordArray);
        gl_.color_mask(true, true, true, true);
        gl_.tex_env_mode(gl::kModulate);
        gl_.viewport(0, 0, width, height);
        gl_.matrix_mode(gl::kTexture);
        gl_.push_matrix();
        gl_.load_identity();
        gl_.matrix_mode(gl::kProjection);
        gl_.push_matrix();
        gl_.load_identity();
        gl_.ortho(0.0f, float(width), 0.0f, float(height), -1.0f, 1.0f);
        gl_.matrix_mode(gl::kModelview);
        gl_.push_matrix();
        gl_.load_identity();
    }

    SavedOverlayState(const SavedOverlayState&) = delete;
    SavedOverlayState& operator=(const SavedOverlayState&) = delete;

    ~SavedOverlayState()
    {
        gl_.matrix_mode(gl::kModelview);
        gl_.pop_matrix();
        gl_.matrix_mode(gl::kProjection);
        gl_.pop_matrix();
        gl_.matrix_mode(gl::kTexture);
        gl_.pop_matrix();
        gl_.matrix_mode(matrix_mode_);
        gl_.viewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
        gl_.tex_env_mode(texture_env_mode_);
        gl_.color_mask(colour_mask_[0], colour_mask_[1], colour_mask_[2], colour_mask_[3]);
        restore_array(gl::kTextureCoordArray, texture_coordinates_);
        restore_array(gl::kVertexArray, vertices_);
        if (colour_array_on_) gl_.enable_client_state(gl::kColorArray);
        for (size_t i = 0; i < kOff.size(); ++i)
            if (was_on_[i]) gl_.enable(kOff[i]);
        device_.pop_enable_state();
        draw_state_.reset();
    }

private:
    static constexpr std::array<uint32_t, 12> kOff{
        gl::kLighting,       gl::kFog,            gl::kAlphaTest,      gl::kCullFace,
        gl::kStencilTest,    gl::kColorLogicOp,   gl::kClipPlane0,     gl::kClipPlane0 + 1,
        gl::kClipPlane0 + 2, gl::kClipPlane0 + 3, gl::kClipPlane0 + 4, gl::kClipPlane0 + 5};

    void restore_array(uint32_t array, const FixedFunction::ClientArray& saved)
    {
        if (array == gl::kVertexArray)
            gl_.vertex_pointer(saved.size, saved.type, saved.stride, saved.pointer);
        else
            gl_.tex_coord_pointer(saved.size, saved.type, saved.stride, saved.pointer);
        if (!saved.on) gl_.disable_client_state(array);
    }

    DeviceDriverC& device_;
    FixedFunction& gl_;
    std::optional<SavedDrawState> draw_state_;
    std::array<int, 4> viewport_;
    std::array<bool, 4> colour_mask_;
    uint32_t matrix_mode_;
    uint32_t texture_env_mode_;
    FixedFunction::ClientArray vertices_;
    FixedFunction::ClientArray texture_coordinates_;
    bool colour_array_on_;
    std::array<bool, kOff.size()> was_on_{};
};

}  // namespace lumivera
