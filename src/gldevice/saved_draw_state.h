#pragma once

#include <GLES/gl.h>

#include <array>

namespace lumivera {

// GL state that effects set beyond the device's capability cache (blend function, current colour,
// bound texture, depth function), put back when it goes out of scope: the next effect finds GL
// as this one found it.
class SavedDrawState {
public:
    SavedDrawState()
    {
        glGetIntegerv(GL_BLEND_SRC, &blend_source_);
        glGetIntegerv(GL_BLEND_DST, &blend_destination_);
        glGetFloatv(GL_CURRENT_COLOR, colour_.data());
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture_);
        glGetIntegerv(GL_DEPTH_FUNC, &depth_function_);
    }
    SavedDrawState(const SavedDrawState&) = delete;
    SavedDrawState& operator=(const SavedDrawState&) = delete;
    ~SavedDrawState()
    {
        glBlendFunc(GLenum(blend_source_), GLenum(blend_destination_));
        glColor4f(colour_[0], colour_[1], colour_[2], colour_[3]);
        glBindTexture(GL_TEXTURE_2D, GLuint(texture_));
        glDepthFunc(GLenum(depth_function_));
    }

private:
    GLint blend_source_ = GL_ONE;
    GLint blend_destination_ = GL_ZERO;
    std::array<GLfloat, 4> colour_{1.0f, 1.0f, 1.0f, 1.0f};
    GLint texture_ = 0;
    GLint depth_function_ = GL_LESS;
};

}  // namespace lumivera
