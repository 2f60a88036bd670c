/*
 * Drives GL ES 1.1 directly. Calls that set client arrays, the matrix mode, the current colour and
 * the texture environment first update the FixedFunction base's record and then make the GL call,
 * so the base can answer for that state. Matrix operations go only to GL, whose own stacks hold
 * the matrices; get_matrix and the depth queries read them back from GL. Draws pass straight
 * through.
 */
#include "render/es1_backend.h"

#include <GLES/gl.h>

namespace lumivera {

Es1Backend::Es1Backend(int width, int height) : GlesBackend(width, height, "OES")
{
    // Every quality hint is set to GL_FASTEST, and flat shading gives each primitive a single
    // colour.
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_FASTEST);
    glHint(GL_GENERATE_MIPMAP_HINT, GL_FASTEST);
    glHint(GL_POINT_SMOOTH_HINT, GL_FASTEST);
    glHint(GL_LINE_SMOOTH_HINT, GL_FASTEST);
    glHint(GL_FOG_HINT, GL_FASTEST);
    glShadeModel(GL_FLAT);
}

void Es1Backend::enable_client_state(uint32_t array)
{
    // The base is updated first and GL second, so the record and the driver agree after every
    // call.
    FixedFunction::enable_client_state(array);
    glEnableClientState(array);
}

void Es1Backend::disable_client_state(uint32_t array)
{
    FixedFunction::disable_client_state(array);
    glDisableClientState(array);
}

void Es1Backend::vertex_pointer(int size, uint32_t type, int stride, const void* pointer)
{
    FixedFunction::vertex_pointer(size, type, stride, pointer);
    glVertexPointer(size, type, stride, pointer);
}

void Es1Backend::color_pointer(int size, uint32_t type, int stride, const void* pointer)
{
    FixedFunction::color_pointer(size, type, stride, pointer);
    glColorPointer(size, type, stride, pointer);
}

void Es1Backend::normal_pointer(uint32_t type, int stride, const void* pointer)
{
    FixedFunction::normal_pointer(type, stride, pointer);
    glNormalPointer(type, stride, pointer);
}

void Es1Backend::tex_coord_pointer(int size, uint32_t type, int stride, const void* pointer)
{
    FixedFunction::tex_coord_pointer(size, type, stride, pointer);
    glTexCoordPointer(size, type, stride, pointer);
}

void Es1Backend::matrix_mode(uint32_t mode)
{
    FixedFunction::matrix_mode(mode);
    glMatrixMode(mode);
}

void Es1Backend::push_matrix()
{
    // There is no base call here: the matrix stacks exist only in GL.
    glPushMatrix();
}

void Es1Backend::pop_matrix()
{
    glPopMatrix();
}

void Es1Backend::load_identity()
{
    glLoadIdentity();
}

void Es1Backend::load_matrix(const GlMatrix& m)
{
    glLoadMatrixf(m.data());
}

void Es1Backend::mult_matrix(const GlMatrix& m)
{
    glMultMatrixf(m.data());
}

void Es1Backend::translate(float x, float y, float z)
{
    glTranslatef(x, y, z);
}

void Es1Backend::scale(float x, float y, float z)
{
    glScalef(x, y, z);
}

void Es1Backend::rotate(float degrees, float x, float y, float z)
{
    glRotatef(degrees, x, y, z);
}

void Es1Backend::ortho(float left, float right, float bottom, float top, float z_near, float z_far)
{
    glOrthof(left, right, bottom, top, z_near, z_far);
}

void Es1Backend::frustum(float left, float right, float bottom, float top, float z_near, float z_far)
{
    glFrustumf(left, right, bottom, top, z_near, z_far);
}

GlMatrix Es1Backend::get_matrix(uint32_t mode) const
{
    GlMatrix m{};
    // Any mode other than projection or texture reads the modelview matrix.
    const GLenum query = mode == gl::kProjection ? GL_PROJECTION_MATRIX
                         : mode == gl::kTexture  ? GL_TEXTURE_MATRIX
                                                 : GL_MODELVIEW_MATRIX;
    glGetFloatv(query, m.data());
    return m;
}

int Es1Backend::get_stack_depth(uint32_t mode) const
{
    // The stacks are GL's own here.
    GLint depth = 0;
    const GLenum query = mode == gl::kProjection ? GL_PROJECTION_STACK_DEPTH
                         : mode == gl::kTexture  ? GL_TEXTURE_STACK_DEPTH
                                                 : GL_MODELVIEW_STACK_DEPTH;
    glGetIntegerv(query, &depth);
    return depth;
}

int Es1Backend::get_max_stack_depth(uint32_t mode) const
{
    GLint depth = 0;
    // The limits come from the driver; GL ES 1.1 guarantees at least 16 for modelview and 2 each
    // for projection and texture.
    const GLenum query = mode == gl::kProjection ? GL_MAX_PROJECTION_STACK_DEPTH
                         : mode == gl::kTexture  ? GL_MAX_TEXTURE_STACK_DEPTH
                                                 : GL_MAX_MODELVIEW_STACK_DEPTH;
    glGetIntegerv(query, &depth);
    return depth;
}

void Es1Backend::color(float r, float g, float b, float a)
{
    FixedFunction::color(r, g, b, a);
    glColor4f(r, g, b, a);
}

void Es1Backend::tex_env_mode(uint32_t mode)
{
    FixedFunction::tex_env_mode(mode);
    // The mode is passed to GL unchanged, as a GL enum.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GLint(mode));
}

void Es1Backend::draw_arrays(uint32_t mode, int first, int count)
{
    // No preparation is needed, because arrays and state already reached GL when they were set.
    glDrawArrays(mode, first, count);
}

void Es1Backend::draw_elements(uint32_t mode, int count, const uint16_t* indices)
{
    // Indices are always 16-bit.
    glDrawElements(mode, count, GL_UNSIGNED_SHORT, indices);
}

}  // namespace lumivera
