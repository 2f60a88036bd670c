#pragma once

#include "render/gles_backend.h"

#include <array>
#include <vector>

namespace lumivera {

// GL ES 2.0 drawing the fixed-function subset with shaders: the matrix stacks live on the CPU
// (FixedFunction's), each draw hands the shader the product of projection and model-view as
// Mesa's fixed function forms it, and the texture unit modulates the colour. Two programs, with
// and without a texture, are compiled once when the backend is made.
//
// The player shades flat, which GL ES 2.0 cannot: a draw with a colour array is spread into
// separate triangles, each coloured by its last vertex as flat shading colours it, in a buffer
// that is kept and only grows.
//
// WebGL draws only from buffers, never from the program's memory, so the client arrays of each
// draw are streamed into buffers kept for the purpose.
class Es2Backend final : public GlesBackend {
public:
    Es2Backend(int width, int height);
    ~Es2Backend() override;

    // Both programs compiled and linked.
    bool ready() const { return programs_[0].name != 0 && programs_[1].name != 0; }
    RendererKind kind() const override { return RendererKind::kEs2; }

    uint32_t gen_texture() override;
    void delete_texture(uint32_t name) override;
    void tex_image_2d(uint32_t format, int width, int height, const void* pixels) override;
    bool attach_to_framebuffer(uint32_t texture, uint32_t depth) override;
    void draw_arrays(uint32_t mode, int first, int count) override;
    void draw_elements(uint32_t mode, int count, const uint16_t* indices) override;

protected:
    bool takes_capability(uint32_t capability) const override;

private:
    struct Program {
        unsigned name = 0;
        int mvp = -1;
        int texture_matrix = -1;
        int sampler = -1;
        int alpha_only = -1;
    };

    // Chooses the program for the current state and gives it the matrices; false when
    // nothing can be drawn (no vertex array).
    bool prepare();
    // Streams the client arrays of vertices [0, vertex_count) into their buffers and points the
    // attributes at them.
    void point_attributes(int vertex_count);
    // Spreads the triangles of `mode` (vertex `index(i)` for i in [0, count)) into flat-coloured
    // triangles in spread_ and draws them.
    template <typename Index>
    void draw_flat(uint32_t mode, int count, Index index);

    // What a texture name holds. GL ES 1.1 draws a name without an image (a picture it had no
    // format for, or whose pixels did not decode) untextured; a shader's sampler would give
    // black. An image of alpha only keeps the colour under modulation, where a sampler would
    // give black too.
    enum class TextureImage : uint8_t { kNone, kColour, kAlphaOnly };
    // The image of the bound texture; names never recorded are taken as having one.
    TextureImage bound_image() const;
    void record_image(uint32_t name, TextureImage image);

    std::array<Program, 2> programs_{};
    // By texture name.
    std::vector<TextureImage> images_;
    std::vector<float> spread_;
    // The buffers each draw streams its arrays into.
    enum Stream { kPositionStream, kColourStream, kCoordinateStream, kSpreadStream, kIndexStream, kStreamCount };
    std::array<unsigned, kStreamCount> streams_{};
};

}  // namespace lumivera
