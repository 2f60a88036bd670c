/*
 * Emulates the fixed-function pipeline on GL ES 2.0. Two programs, untextured and textured, are
 * linked from one shader source that differs only by a TEXTURED define. Before each draw, prepare
 * picks a program from the recorded texturing state and uploads the matrices. Client arrays are
 * copied into stream buffers at draw time, except triangle draws with a float colour array, which
 * are spread into separate triangles that take their last corner's colour. The image kind held by
 * each texture name is recorded, so imageless and alpha-only textures draw as the fixed function
 * would.
 */
#include "render/es2_backend.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstring>

namespace lumivera {

namespace {

// Attribute slots, bound before linking.
constexpr GLuint kPosition = 0;
constexpr GLuint kColor = 1;
constexpr GLuint kTexCoord = 2;

// Floats per vertex of a spread draw: position (4), texture coordinates (4), colour (4).
constexpr size_t kSpreadFloats = 12;

// The texture coordinate passes through the texture matrix and is divided by w, so projective
// coordinates work; the colour is clamped before it is interpolated.
constexpr const char* kVertexShader = R"(
attribute vec4 a_position;
attribute vec4 a_color;
uniform mat4 u_mvp;
varying vec4 v_color;
#ifdef TEXTURED
attribute vec4 a_texcoord;
uniform mat4 u_texture_matrix;
varying vec2 v_texcoord;
#endif
void main()
{
    gl_Position = u_mvp * a_position;
    // The fixed function clamps the colour it interpolates.
    v_color = clamp(a_color, 0.0, 1.0);
#ifdef TEXTURED
    vec4 t = u_texture_matrix * a_texcoord;
    v_texcoord = t.xy / t.w;
#endif
}
)";

// With u_alpha_only at 1 the texel's rgb becomes white, so an alpha texture keeps v_color's rgb
// and scales only its alpha; at 0 the colour and the texel simply multiply.
constexpr const char* kFragmentShader = R"(
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
varying vec4 v_color;
#ifdef TEXTURED
varying vec2 v_texcoord;
uniform sampler2D u_texture;
uniform float u_alpha_only;
#endif
void main()
{
#ifdef TEXTURED
    vec4 texel = texture2D(u_texture, v_texcoord);
    texel.rgb = mix(texel.rgb, vec3(1.0), u_alpha_only);
    gl_FragColor = v_color * texel;
#else
    gl_FragColor = v_color;
#endif
}
)";

GLuint compile(GLenum kind, bool textured, const char* source)
{
    const GLuint shader = glCreateShader(kind);
    if (!shader) return 0;
    // The define goes ahead of the source as its own string, and the untextured program gets a
    // bare newline in its place, so both calls pass two strings.
    const char* parts[] = {textured ? "#define TEXTURED\n" : "\n", source};
    glShaderSource(shader, 2, parts, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    // A failed compile returns 0, which link treats as failure.
    if (!compiled) {
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

GLuint link(bool textured)
{
    const GLuint vertex = compile(GL_VERTEX_SHADER, textured, kVertexShader);
    const GLuint fragment = compile(GL_FRAGMENT_SHADER, textured, kFragmentShader);
    GLuint program = 0;
    // No program is made if either shader failed.
    if (vertex && fragment) program = glCreateProgram();
    if (program) {
        glAttachShader(program, vertex);
        glAttachShader(program, fragment);
        // Locations bound before linking take effect at that link, which puts the attributes at
        // the slots the draws use.
        glBindAttribLocation(program, kPosition, "a_position");
        glBindAttribLocation(program, kColor, "a_color");
        if (textured) glBindAttribLocation(program, kTexCoord, "a_texcoord");
        glLinkProgram(program);
        GLint linked = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        if (!linked) {
            glDeleteProgram(program);
            program = 0;
        }
    }
    // Attached shaders live on with the program.
    if (vertex) glDeleteShader(vertex);
    if (fragment) glDeleteShader(fragment);
    return program;
}

size_t type_size(uint32_t type)
{
    switch (type) {
    case GL_BYTE:
    case GL_UNSIGNED_BYTE: return 1;
    case GL_SHORT:
    case GL_UNSIGNED_SHORT: return 2;
    // Floats, and every other type, count as 4 bytes.
    default: return 4;
    }
}

// The bytes of `array` that vertices [0, vertices) take.
size_t array_bytes(const FixedFunction::ClientArray& array, int vertices)
{
    // An empty or negative vertex count takes no bytes.
    if (vertices <= 0) return 0;
    const size_t element = size_t(array.size) * type_size(array.type);
    const size_t stride = array.stride ? size_t(array.stride) : element;
    // The last vertex needs only its own element, not a full stride: 10 vertices of three floats
    // with stride 20 take 9 × 20 + 12 = 192 bytes.
    return size_t(vertices - 1) * stride + element;
}

void stream(GLenum target, GLuint buffer, const void* data, size_t bytes)
{
    glBindBuffer(target, buffer);
    // Respecifying the whole store on each draw copies the client memory as it is at that moment.
    glBufferData(target, GLsizeiptr(bytes), data, GL_STREAM_DRAW);
}

float read_component(const FixedFunction::ClientArray& array, int vertex, int component, float fallback)
{
    // Components the array lacks take the fallback, so a two-component position reads z = 0 and w
    // = 1 when the caller passes those fallbacks.
    if (component >= array.size) return fallback;
    // Components are read as floats, and a stride of 0 means tightly packed.
    const size_t stride = array.stride ? size_t(array.stride) : size_t(array.size) * sizeof(float);
    float value;
    // memcpy reads the value without needing the address to be float-aligned.
    std::memcpy(
        &value,
        static_cast<const uint8_t*>(array.pointer) + size_t(vertex) * stride + size_t(component) * sizeof(float),
        sizeof value);
    return value;
}

}  // namespace

Es2Backend::Es2Backend(int width, int height) : GlesBackend(width, height, "")
{
    // Index 0 holds the untextured program and index 1 the textured one.
    for (size_t textured = 0; textured < programs_.size(); ++textured) {
        Program& program = programs_[textured];
        program.name = link(textured != 0);
        // A program that failed to link keeps name 0 and has no uniforms looked up.
        if (!program.name) continue;
        program.mvp = glGetUniformLocation(program.name, "u_mvp");
        program.texture_matrix = glGetUniformLocation(program.name, "u_texture_matrix");
        program.sampler = glGetUniformLocation(program.name, "u_texture");
        program.alpha_only = glGetUniformLocation(program.name, "u_alpha_only");
        glUseProgram(program.name);
        // The sampler reads texture unit 0, and a uniform set here stays with the program.
        if (program.sampler >= 0) glUniform1i(program.sampler, 0);
    }
    glUseProgram(0);
    // One buffer per stream, reused on every draw.
    glGenBuffers(GLsizei(streams_.size()), streams_.data());
}

Es2Backend::~Es2Backend()
{
    glDeleteBuffers(GLsizei(streams_.size()), streams_.data());
    for (Program& program : programs_)
        if (program.name) glDeleteProgram(program.name);
}

bool Es2Backend::takes_capability(uint32_t capability) const
{
    // Returns false for everything else, 2D texturing among it; prepare reads texturing from the
    // recorded state instead.
    switch (capability) {
    case gl::kBlend:
    case gl::kScissorTest:
    case gl::kDepthTest:
    case gl::kCullFace:
    case gl::kStencilTest: return true;
    default: return false;
    }
}

bool Es2Backend::prepare()
{
    // Without a ready backend or an enabled vertex array nothing can be drawn, and the draw calls
    // return early.
    if (!ready() || !client_array(gl::kVertexArray).on) return false;
    // Without a texture bound the fixed function draws untextured, as it does with one that has
    // no image; GL ES 2.0 would sample black.
    const TextureImage image = bound_image();
    const bool textured = is_enabled(gl::kTexture2D) && get_bound_texture() != 0 && image != TextureImage::kNone;
    const Program& program = programs_[textured ? 1 : 0];
    glUseProgram(program.name);
    // Projection times modelview, the order in which the fixed function applies them to a vertex.
    const GlMatrix mvp = matrix_product(get_matrix(gl::kProjection), get_matrix(gl::kModelview));
    glUniformMatrix4fv(program.mvp, 1, GL_FALSE, mvp.data());
    if (textured) {
        glUniformMatrix4fv(program.texture_matrix, 1, GL_FALSE, get_matrix(gl::kTexture).data());
        // 1 makes the shader ignore the texel's rgb.
        glUniform1f(program.alpha_only, image == TextureImage::kAlphaOnly ? 1.0f : 0.0f);
    }
    return true;
}

void Es2Backend::point_attributes(int vertex_count)
{
    const ClientArray& vertices = client_array(gl::kVertexArray);
    glEnableVertexAttribArray(kPosition);
    // Vertices are streamed from index 0, so the caller's first and indices still address the
    // right vertices.
    stream(GL_ARRAY_BUFFER, streams_[kPositionStream], vertices.pointer, array_bytes(vertices, vertex_count));
    glVertexAttribPointer(kPosition, vertices.size, vertices.type, GL_FALSE, vertices.stride, nullptr);

    const ClientArray& colours = client_array(gl::kColorArray);
    if (colours.on) {
        glEnableVertexAttribArray(kColor);
        stream(GL_ARRAY_BUFFER, streams_[kColourStream], colours.pointer, array_bytes(colours, vertex_count));
        // Non-float colours are normalised, so a byte of 255 reads as 1.0.
        glVertexAttribPointer(kColor, colours.size, colours.type, colours.type != gl::kFloat, colours.stride, nullptr);
    } else {
        glDisableVertexAttribArray(kColor);
        const std::array<float, 4>& c = get_color();
        // With no colour array, every vertex takes the current colour.
        glVertexAttrib4f(kColor, c[0], c[1], c[2], c[3]);
    }

    const ClientArray& coordinates = client_array(gl::kTextureCoordArray);
    if (coordinates.on) {
        glEnableVertexAttribArray(kTexCoord);
        stream(GL_ARRAY_BUFFER, streams_[kCoordinateStream], coordinates.pointer,
               array_bytes(coordinates, vertex_count));
        glVertexAttribPointer(kTexCoord, coordinates.size, coordinates.type, GL_FALSE, coordinates.stride, nullptr);
    } else {
        glDisableVertexAttribArray(kTexCoord);
        // With no coordinate array, every vertex takes the coordinate (0, 0, 0, 1).
        glVertexAttrib4f(kTexCoord, 0.0f, 0.0f, 0.0f, 1.0f);
    }
}

template <typename Index>
void Es2Backend::draw_flat(uint32_t mode, int count, Index index)
{
    // GL_TRIANGLES uses whole triples. A strip or fan of count vertices makes count - 2 triangles,
    // so 5 vertices make 3, and fewer than 3 make none.
    int triangles = 0;
    if (mode == gl::kTriangles)
        triangles = count / 3;
    else if (count >= 3)
        triangles = count - 2;
    const size_t floats = size_t(triangles) * 3 * kSpreadFloats;
    // The scratch buffer only grows, so repeated draws of a similar size allocate nothing.
    if (spread_.size() < floats) spread_.resize(floats);

    const ClientArray& vertices = client_array(gl::kVertexArray);
    const ClientArray& colours = client_array(gl::kColorArray);
    const ClientArray& coordinates = client_array(gl::kTextureCoordArray);
    float* out = spread_.data();
    for (int t = 0; t < triangles; ++t) {
        std::array<int, 3> corner{};
        // In a strip, triangle 0 reads vertices 0, 1, 2 and triangle 1 reads 2, 1, 3.
        if (mode == gl::kTriangles)
            corner = {index(3 * t), index(3 * t + 1), index(3 * t + 2)};
        else if (mode == gl::kTriangleFan)
            corner = {index(0), index(t + 1), index(t + 2)};
        // Every other triangle of a strip turns the other way round; its last vertex stays last.
        else if (t % 2 == 0)
            corner = {index(t), index(t + 1), index(t + 2)};
        else
            corner = {index(t + 1), index(t), index(t + 2)};
        // The last corner is the provoking vertex; like GL's flat shading, all three corners take
        // its colour.
        const int provoking = corner[2];
        for (int vertex : corner) {
            // Missing position components default to 0, and w defaults to 1.
            for (int c = 0; c < 4; ++c) *out++ = read_component(vertices, vertex, c, c == 3 ? 1.0f : 0.0f);
            for (int c = 0; c < 4; ++c)
                *out++ = coordinates.on ? read_component(coordinates, vertex, c, c == 3 ? 1.0f : 0.0f)
                                        : (c == 3 ? 1.0f : 0.0f);
            // Each missing colour component defaults to 1.
            for (int c = 0; c < 4; ++c) *out++ = read_component(colours, provoking, c, 1.0f);
        }
    }
    constexpr GLsizei stride = GLsizei(kSpreadFloats * sizeof(float));
    // All triangles go into one interleaved buffer of 48-byte vertices: the position at byte 0,
    // texture coordinates at 16 and colour at 32.
    stream(GL_ARRAY_BUFFER, streams_[kSpreadStream], spread_.data(), size_t(triangles) * 3 * stride);
    glEnableVertexAttribArray(kPosition);
    glVertexAttribPointer(kPosition, 4, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(kTexCoord);
    glVertexAttribPointer(kTexCoord, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(4 * sizeof(float)));
    glEnableVertexAttribArray(kColor);
    glVertexAttribPointer(kColor, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(8 * sizeof(float)));
    glDrawArrays(GL_TRIANGLES, 0, triangles * 3);
}

namespace {

bool spreads(uint32_t mode, const FixedFunction& state)
{
    // Spreading applies only to triangle draws with a colour array on and float data in every
    // array used. Other draws go through point_attributes, where colours interpolate across each
    // primitive.
    const FixedFunction::ClientArray& colours = state.client_array(gl::kColorArray);
    const FixedFunction::ClientArray& vertices = state.client_array(gl::kVertexArray);
    const FixedFunction::ClientArray& coordinates = state.client_array(gl::kTextureCoordArray);
    const bool floats = vertices.type == gl::kFloat && colours.type == gl::kFloat &&
                        (!coordinates.on || coordinates.type == gl::kFloat);
    return colours.on && floats && (mode == gl::kTriangles || mode == gl::kTriangleStrip || mode == gl::kTriangleFan);
}

}  // namespace

Es2Backend::TextureImage Es2Backend::bound_image() const
{
    const uint32_t texture = get_bound_texture();
    // A name never recorded, or one beyond the table, counts as a colour image.
    return texture < images_.size() ? images_[texture] : TextureImage::kColour;
}

void Es2Backend::record_image(uint32_t name, TextureImage image)
{
    // Names are small counters; a hostile one only costs a refusal to record it.
    if (name == 0 || name > (1u << 20)) return;
    // Growing the table fills the unrecorded names with kColour.
    if (images_.size() <= name) images_.resize(size_t(name) + 1, TextureImage::kColour);
    images_[name] = image;
}

uint32_t Es2Backend::gen_texture()
{
    const uint32_t name = GlesBackend::gen_texture();
    // A fresh name holds no image until tex_image_2d gives it one.
    record_image(name, TextureImage::kNone);
    return name;
}

void Es2Backend::delete_texture(uint32_t name)
{
    GlesBackend::delete_texture(name);
    // A deleted name is marked imageless, so if the name is handed out again it starts without an
    // image.
    record_image(name, TextureImage::kNone);
}

void Es2Backend::tex_image_2d(uint32_t format, int width, int height, const void* pixels)
{
    GlesBackend::tex_image_2d(format, width, height, pixels);
    // A zero width or height leaves the texture imageless, and an alpha format marks it
    // alpha-only.
    const bool complete = width > 0 && height > 0;
    record_image(get_bound_texture(), !complete              ? TextureImage::kNone
                                      : format == gl::kAlpha ? TextureImage::kAlphaOnly
                                                             : TextureImage::kColour);
}

bool Es2Backend::attach_to_framebuffer(uint32_t texture, uint32_t depth)
{
    // What is drawn into the framebuffer is the texture's image.
    const bool attached = GlesBackend::attach_to_framebuffer(texture, depth);
    if (attached) record_image(texture, TextureImage::kColour);
    return attached;
}

void Es2Backend::draw_arrays(uint32_t mode, int first, int count)
{
    // An empty draw, or one that prepare refuses, does nothing.
    if (count <= 0 || !prepare()) return;
    if (spreads(mode, *this)) {
        // The spread lambda adds first to each index.
        draw_flat(mode, count, [first](int i) { return first + i; });
        return;
    }
    // first + count vertices are streamed from index 0, so GL's own first still finds its vertex.
    point_attributes(first + count);
    glDrawArrays(mode, first, count);
}

void Es2Backend::draw_elements(uint32_t mode, int count, const uint16_t* indices)
{
    if (count <= 0 || !indices || !prepare()) return;
    if (spreads(mode, *this)) {
        draw_flat(mode, count, [indices](int i) { return int(indices[i]); });
        return;
    }
    // The largest index decides how many vertices are streamed: indices up to 41 stream 42
    // vertices.
    point_attributes(int(*std::max_element(indices, indices + count)) + 1);
    stream(GL_ELEMENT_ARRAY_BUFFER, streams_[kIndexStream], indices, size_t(count) * sizeof(uint16_t));
    // The indices now sit in the bound element buffer, so the index argument is an offset of 0.
    glDrawElements(mode, count, GL_UNSIGNED_SHORT, nullptr);
}

}  // namespace lumivera
