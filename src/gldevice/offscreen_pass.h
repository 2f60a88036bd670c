#pragma once

#include "core/device_driver.h"
#include "core/render_buffer.h"
#include "gldevice/saved_draw_state.h"

#include <GLES/gl.h>

#include <array>

namespace lumivera {

// Draws into `buffer` for as long as it lives, in the middle of someone else's frame. Afterwards
// the device has its previous target again, and the frame finds what it left: the capability
// cache, the matrices and matrix mode, the GL viewport and scissor box, depth writes, clear colour
// and the draw state of SavedDrawState (switching targets re-applies the device's viewport,
// which would otherwise reset the model-view matrix).
class OffscreenPass {
public:
    OffscreenPass(DeviceDriverC& device, RenderBufferC& buffer) : device_(device)
    {
        glGetIntegerv(GL_MATRIX_MODE, &matrix_mode_);
        glGetFloatv(GL_PROJECTION_MATRIX, projection_.data());
        glGetFloatv(GL_MODELVIEW_MATRIX, modelview_.data());
        glGetIntegerv(GL_VIEWPORT, viewport_.data());
        glGetIntegerv(GL_SCISSOR_BOX, scissor_.data());
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depth_writes_);
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clear_colour_.data());
        device_.push_enable_state();
        previous_ = device_.set_render_target(&buffer);
    }
    OffscreenPass(const OffscreenPass&) = delete;
    OffscreenPass& operator=(const OffscreenPass&) = delete;
    ~OffscreenPass()
    {
        device_.set_render_target(previous_);
        device_.pop_enable_state();
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(projection_.data());
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(modelview_.data());
        glMatrixMode(GLenum(matrix_mode_));
        glViewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
        glScissor(scissor_[0], scissor_[1], scissor_[2], scissor_[3]);
        glDepthMask(depth_writes_);
        glClearColor(clear_colour_[0], clear_colour_[1], clear_colour_[2], clear_colour_[3]);
    }

    // The target before this pass.
    RenderBufferC* previous() const { return previous_; }

private:
    DeviceDriverC& device_;
    const SavedDrawState draw_state_;
    RenderBufferC* previous_ = nullptr;
    GLint matrix_mode_ = GL_MODELVIEW;
    std::array<GLfloat, 16> projection_{};
    std::array<GLfloat, 16> modelview_{};
    std::array<GLint, 4> viewport_{};
    std::array<GLint, 4> scissor_{};
    GLboolean depth_writes_ = GL_TRUE;
    std::array<GLfloat, 4> clear_colour_{};
};

}  // namespace lumivera
