#pragma once

#include "core/device_driver.h"
#include "gldevice/saved_draw_state.h"

#include <GLES/gl.h>

#include <array>
#include <optional>

namespace lumivera {

// Everything drawing a textured quad over a finished frame changes, put back when it goes out of
// scope, so that the next frame draws as if nothing had been drawn over this one. Sets up that
// drawing: pixel coordinates of the whole `width` x `height` surface, texturing on unit 0
// modulated by the current colour, blending, nothing else that would change the quad's pixels
// (lighting, fog, tests, clip planes, logic op, colour arrays, buffer objects, texture matrix).
// The four capabilities of the device's cache go through the device, so its record stays true.
class SavedOverlayState {
public:
    SavedOverlayState(DeviceDriverC& device, int width, int height) : device_(device)
    {
        glGetIntegerv(GL_VIEWPORT, viewport_.data());
        glGetIntegerv(GL_MATRIX_MODE, &matrix_mode_);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &active_texture_);
        glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE, &client_active_texture_);
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &array_buffer_);
        glGetIntegerv(GL_COLOR_WRITEMASK, colour_mask_.data());
        glActiveTexture(GL_TEXTURE0);
        glClientActiveTexture(GL_TEXTURE0);
        // Texture binding, blend function and current colour: unit 0's, now that it is active.
        draw_state_.emplace();
        glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &texture_env_mode_);
        save_array(GL_VERTEX_ARRAY, vertices_);
        save_array(GL_TEXTURE_COORD_ARRAY, texture_coordinates_);

        device_.push_enable_state();
        device_.enable(GL_BLEND);
        device_.enable(GL_TEXTURE_2D);
        device_.disable(GL_SCISSOR_TEST);
        device_.disable(GL_DEPTH_TEST);
        for (size_t i = 0; i < kOff.size(); ++i) {
            was_on_[i] = glIsEnabled(kOff[i]) != GL_FALSE;
            if (was_on_[i]) glDisable(kOff[i]);
        }
        GLint planes = 0;
        glGetIntegerv(GL_MAX_CLIP_PLANES, &planes);
        clip_planes_ = planes < 0 ? 0 : (planes > kMaxClipPlanes ? kMaxClipPlanes : planes);
        for (int i = 0; i < clip_planes_; ++i) {
            clip_on_[size_t(i)] = glIsEnabled(GL_CLIP_PLANE0 + GLenum(i)) != GL_FALSE;
            if (clip_on_[size_t(i)]) glDisable(GL_CLIP_PLANE0 + GLenum(i));
        }

        colour_array_on_ = glIsEnabled(GL_COLOR_ARRAY) != GL_FALSE;
        if (colour_array_on_) glDisableClientState(GL_COLOR_ARRAY);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glViewport(0, 0, width, height);
        glMatrixMode(GL_TEXTURE);
        glPushMatrix();
        glLoadIdentity();
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glOrthof(0.0f, float(width), 0.0f, float(height), -1.0f, 1.0f);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
    }

    SavedOverlayState(const SavedOverlayState&) = delete;
    SavedOverlayState& operator=(const SavedOverlayState&) = delete;

    ~SavedOverlayState()
    {
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_TEXTURE);
        glPopMatrix();
        glMatrixMode(GLenum(matrix_mode_));
        glViewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, texture_env_mode_);
        glColorMask(GLboolean(colour_mask_[0]), GLboolean(colour_mask_[1]), GLboolean(colour_mask_[2]),
                    GLboolean(colour_mask_[3]));
        restore_array(GL_TEXTURE_COORD_ARRAY, texture_coordinates_);
        restore_array(GL_VERTEX_ARRAY, vertices_);
        glBindBuffer(GL_ARRAY_BUFFER, GLuint(array_buffer_));
        if (colour_array_on_) glEnableClientState(GL_COLOR_ARRAY);
        for (int i = 0; i < clip_planes_; ++i)
            if (clip_on_[size_t(i)]) glEnable(GL_CLIP_PLANE0 + GLenum(i));
        for (size_t i = 0; i < kOff.size(); ++i)
            if (was_on_[i]) glEnable(kOff[i]);
        device_.pop_enable_state();
        draw_state_.reset();
        glClientActiveTexture(GLenum(client_active_texture_));
        glActiveTexture(GLenum(active_texture_));
    }

private:
    // A client array as it was set up: on or off, where it points and in which buffer.
    struct Array {
        bool on = false;
        GLint size = 4;
        GLint type = GL_FLOAT;
        GLint stride = 0;
        GLint buffer = 0;
        void* pointer = nullptr;
    };

    static constexpr std::array<GLenum, 6> kOff{GL_LIGHTING,    GL_FOG,          GL_ALPHA_TEST,
                                                GL_CULL_FACE, GL_STENCIL_TEST, GL_COLOR_LOGIC_OP};
    static constexpr int kMaxClipPlanes = 8;

    static void save_array(GLenum array, Array& saved)
    {
        const bool vertices = array == GL_VERTEX_ARRAY;
        saved.on = glIsEnabled(array) != GL_FALSE;
        glGetIntegerv(vertices ? GL_VERTEX_ARRAY_SIZE : GL_TEXTURE_COORD_ARRAY_SIZE, &saved.size);
        glGetIntegerv(vertices ? GL_VERTEX_ARRAY_TYPE : GL_TEXTURE_COORD_ARRAY_TYPE, &saved.type);
        glGetIntegerv(vertices ? GL_VERTEX_ARRAY_STRIDE : GL_TEXTURE_COORD_ARRAY_STRIDE, &saved.stride);
        glGetIntegerv(vertices ? GL_VERTEX_ARRAY_BUFFER_BINDING : GL_TEXTURE_COORD_ARRAY_BUFFER_BINDING, &saved.buffer);
        glGetPointerv(vertices ? GL_VERTEX_ARRAY_POINTER : GL_TEXTURE_COORD_ARRAY_POINTER, &saved.pointer);
    }

    static void restore_array(GLenum array, const Array& saved)
    {
        // A pointer into a buffer object is an offset in the buffer bound when it is set.
        glBindBuffer(GL_ARRAY_BUFFER, GLuint(saved.buffer));
        if (array == GL_VERTEX_ARRAY)
            glVertexPointer(saved.size, GLenum(saved.type), saved.stride, saved.pointer);
        else
            glTexCoordPointer(saved.size, GLenum(saved.type), saved.stride, saved.pointer);
        if (!saved.on) glDisableClientState(array);
    }

    DeviceDriverC& device_;
    std::optional<SavedDrawState> draw_state_;
    std::array<GLint, 4> viewport_{};
    std::array<GLint, 4> colour_mask_{1, 1, 1, 1};
    GLint matrix_mode_ = GL_MODELVIEW;
    GLint active_texture_ = GL_TEXTURE0;
    GLint client_active_texture_ = GL_TEXTURE0;
    GLint array_buffer_ = 0;
    GLint texture_env_mode_ = GL_MODULATE;
    Array vertices_;
    Array texture_coordinates_;
    std::array<bool, kOff.size()> was_on_{};
    std::array<bool, kMaxClipPlanes> clip_on_{};
    int clip_planes_ = 0;
    bool colour_array_on_ = false;
};

}  // namespace lumivera
