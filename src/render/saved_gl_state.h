#pragma once

#include "render/capability_cache.h"
#include "render/fixed_function.h"

#include <array>
#include <cstdint>
#include <span>

namespace lumivera {

// The one way drawing saves GL state and puts it back: what the parts name is read from the
// seam's record when this is made and set again when it goes out of scope, so whoever draws next
// finds GL as it was. Only what differs is set again, and nothing waits on the driver.
//
// Matrices are put back by value (the top of each stack), not pushed: saving never uses up a
// level of the small stacks GL ES guarantees.
class SavedGlState {
public:
    enum Part : uint32_t {
        // Blend function, current colour, bound texture and depth function: what an effect sets
        // for itself and the next effect must not inherit.
        kDrawState = 1u << 0,
        kCullFace = 1u << 1,
        // Matrix mode and the projection and model-view matrices.
        kMatrices = 1u << 2,
        kTextureMatrix = 1u << 3,
        kViewport = 1u << 4,
        kScissorBox = 1u << 5,
        kDepthWrites = 1u << 6,
        kClearColour = 1u << 7,
        kColourMask = 1u << 8,
        kTextureEnvironment = 1u << 9,
        // The vertex and texture-coordinate arrays (pointer and switch) and the colour array's
        // switch.
        kQuadArrays = 1u << 10,
        // A level of the device's record of the four capabilities it keeps (blending, the
        // scissor test, 2D texturing, the depth test): pushed here, popped when this goes, which
        // switches back what the record says changed.
        kCapabilityLevel = 1u << 11,
        // The bound framebuffer and renderbuffer.
        kFramebuffer = 1u << 12,
    };

    // `capabilities` are saved as well, each put back on or off as it was.
    explicit SavedGlState(uint32_t parts, std::span<const uint32_t> capabilities = {})
        : gl_(FixedFunction::current()), parts_(parts)
    {
        for (uint32_t capability : capabilities) {
            if (capability_count_ == capabilities_.size()) break;
            capabilities_[capability_count_] = {capability, gl_.is_enabled(capability)};
            ++capability_count_;
        }
        if (has(kDrawState)) {
            blend_source_ = gl_.get_blend_source();
            blend_destination_ = gl_.get_blend_destination();
            colour_ = gl_.get_color();
            texture_ = gl_.get_bound_texture();
            depth_function_ = gl_.get_depth_func();
        }
        if (has(kCullFace)) cull_face_ = gl_.get_cull_face();
        if (has(kMatrices) || has(kTextureMatrix)) matrix_mode_ = gl_.get_matrix_mode();
        if (has(kMatrices)) {
            projection_ = gl_.get_matrix(gl::kProjection);
            modelview_ = gl_.get_matrix(gl::kModelview);
        }
        if (has(kTextureMatrix)) texture_matrix_ = gl_.get_matrix(gl::kTexture);
        if (has(kViewport)) viewport_ = gl_.get_viewport();
        if (has(kScissorBox)) scissor_ = gl_.get_scissor_box();
        if (has(kDepthWrites)) depth_writes_ = gl_.get_depth_mask();
        if (has(kClearColour)) clear_colour_ = gl_.get_clear_color();
        if (has(kColourMask)) colour_mask_ = gl_.get_color_mask();
        if (has(kTextureEnvironment)) texture_env_mode_ = gl_.get_tex_env_mode();
        if (has(kQuadArrays)) {
            vertices_ = gl_.client_array(gl::kVertexArray);
            texture_coordinates_ = gl_.client_array(gl::kTextureCoordArray);
            colour_array_on_ = gl_.client_array(gl::kColorArray).on;
        }
        if (has(kFramebuffer)) {
            framebuffer_ = gl_.get_bound_framebuffer();
            renderbuffer_ = gl_.get_bound_renderbuffer();
        }
        if (has(kCapabilityLevel)) {
            capability_cache_ = gl_.capability_cache();
            if (capability_cache_) capability_cache_->push();
        }
    }
    SavedGlState(const SavedGlState&) = delete;
    SavedGlState& operator=(const SavedGlState&) = delete;

    ~SavedGlState()
    {
        // The record's level first: what it switches back, the saved capabilities then correct
        // where GL was switched behind the record.
        if (capability_cache_) capability_cache_->pop();
        if (has(kMatrices) || has(kTextureMatrix)) {
            if (has(kTextureMatrix)) load(gl::kTexture, texture_matrix_);
            if (has(kMatrices)) {
                load(gl::kProjection, projection_);
                load(gl::kModelview, modelview_);
            }
            gl_.matrix_mode(matrix_mode_);
        }
        if (has(kViewport)) gl_.viewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
        if (has(kScissorBox)) gl_.scissor(scissor_[0], scissor_[1], scissor_[2], scissor_[3]);
        if (has(kTextureEnvironment)) gl_.tex_env_mode(texture_env_mode_);
        if (has(kColourMask)) gl_.color_mask(colour_mask_[0], colour_mask_[1], colour_mask_[2], colour_mask_[3]);
        if (has(kQuadArrays)) {
            restore_array(gl::kTextureCoordArray, texture_coordinates_);
            restore_array(gl::kVertexArray, vertices_);
            if (colour_array_on_)
                gl_.enable_client_state(gl::kColorArray);
            else
                gl_.disable_client_state(gl::kColorArray);
        }
        for (size_t i = 0; i < capability_count_; ++i) {
            const auto& [capability, on] = capabilities_[i];
            if (gl_.is_enabled(capability) == on) continue;
            if (on)
                gl_.enable(capability);
            else
                gl_.disable(capability);
        }
        if (has(kDepthWrites)) gl_.depth_mask(depth_writes_);
        if (has(kClearColour)) gl_.clear_color(clear_colour_[0], clear_colour_[1], clear_colour_[2], clear_colour_[3]);
        if (has(kCullFace)) gl_.cull_face(cull_face_);
        if (has(kFramebuffer)) {
            gl_.bind_renderbuffer(renderbuffer_);
            gl_.bind_framebuffer(framebuffer_);
        }
        if (has(kDrawState)) {
            gl_.blend_func(blend_source_, blend_destination_);
            gl_.color(colour_[0], colour_[1], colour_[2], colour_[3]);
            gl_.bind_texture(texture_);
            gl_.depth_func(depth_function_);
        }
    }

private:
    bool has(Part part) const { return (parts_ & part) != 0; }

    void load(uint32_t mode, const GlMatrix& matrix)
    {
        gl_.matrix_mode(mode);
        gl_.load_matrix(matrix);
    }

    void restore_array(uint32_t array, const FixedFunction::ClientArray& saved)
    {
        if (array == gl::kVertexArray)
            gl_.vertex_pointer(saved.size, saved.type, saved.stride, saved.pointer);
        else
            gl_.tex_coord_pointer(saved.size, saved.type, saved.stride, saved.pointer);
        if (saved.on)
            gl_.enable_client_state(array);
        else
            gl_.disable_client_state(array);
    }

    struct Capability {
        uint32_t capability = 0;
        bool on = false;
    };

    FixedFunction& gl_;
    uint32_t parts_;
    CapabilityCache* capability_cache_ = nullptr;
    std::array<Capability, 16> capabilities_{};
    size_t capability_count_ = 0;
    uint32_t blend_source_ = gl::kOne;
    uint32_t blend_destination_ = gl::kZero;
    std::array<float, 4> colour_{};
    uint32_t texture_ = 0;
    uint32_t framebuffer_ = 0;
    uint32_t renderbuffer_ = 0;
    uint32_t depth_function_ = gl::kLess;
    uint32_t cull_face_ = gl::kBack;
    uint32_t matrix_mode_ = gl::kModelview;
    GlMatrix projection_{};
    GlMatrix modelview_{};
    GlMatrix texture_matrix_{};
    std::array<int, 4> viewport_{};
    std::array<int, 4> scissor_{};
    bool depth_writes_ = true;
    std::array<float, 4> clear_colour_{};
    std::array<bool, 4> colour_mask_{};
    uint32_t texture_env_mode_ = gl::kModulate;
    FixedFunction::ClientArray vertices_;
    FixedFunction::ClientArray texture_coordinates_;
    bool colour_array_on_ = false;
};

}  // namespace lumivera
