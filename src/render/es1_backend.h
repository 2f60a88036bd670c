/*
 * Declares the GL ES 1.1 backend, a final GlesBackend whose overrides forward client arrays,
 * matrices, colour, the texture environment and draws to the driver.
 */
#pragma once

#include "render/gles_backend.h"

namespace lumivera {

// GL ES 1.1: every call goes to the driver's own fixed function, matrices and their stacks
// included, as the player has always drawn.
class Es1Backend final : public GlesBackend {
public:
    // Sets GL hints and the shade model, so a current GL context must exist when it is built.
    Es1Backend(int width, int height);

    // GlesBackend::create makes this backend only when this kind is asked for.
    RendererKind kind() const override { return RendererKind::kEs1; }

    // These update the base's record of the arrays before calling GL.
    void enable_client_state(uint32_t array) override;
    void disable_client_state(uint32_t array) override;
    void vertex_pointer(int size, uint32_t type, int stride, const void* pointer) override;
    void color_pointer(int size, uint32_t type, int stride, const void* pointer) override;
    void normal_pointer(uint32_t type, int stride, const void* pointer) override;
    void tex_coord_pointer(int size, uint32_t type, int stride, const void* pointer) override;

    // The matrix calls and their queries work on GL's own stacks.
    void matrix_mode(uint32_t mode) override;
    void push_matrix() override;
    void pop_matrix() override;
    void load_identity() override;
    void load_matrix(const GlMatrix& m) override;
    void mult_matrix(const GlMatrix& m) override;
    void translate(float x, float y, float z) override;
    void scale(float x, float y, float z) override;
    void rotate(float degrees, float x, float y, float z) override;
    void ortho(float left, float right, float bottom, float top, float z_near, float z_far) override;
    void frustum(float left, float right, float bottom, float top, float z_near, float z_far) override;
    GlMatrix get_matrix(uint32_t mode) const override;
    int get_stack_depth(uint32_t mode) const override;
    int get_max_stack_depth(uint32_t mode) const override;

    void color(float r, float g, float b, float a) override;
    void tex_env_mode(uint32_t mode) override;
    void draw_arrays(uint32_t mode, int first, int count) override;
    void draw_elements(uint32_t mode, int count, const uint16_t* indices) override;

protected:
    // Accepts every capability, where the GL ES 2.0 backend accepts only five.
    bool takes_capability(uint32_t) const override { return true; }
};

}  // namespace lumivera
