#pragma once

#include "render/fixed_function.h"

#include <memory>

namespace lumivera {

// What GL ES 1.1 and 2.0 share: state that both take through the same entry points (blend,
// depth, culling, masks, viewport, scissor, clearing, textures, reading back) and framebuffer
// objects, which GL ES 1.1 offers as an extension and 2.0 in its core. Construct with the
// context current.
class GlesBackend : public FixedFunction {
public:
    // The backend of `kind` for the context current on this thread, whose surface is width x
    // height pixels.
    static std::unique_ptr<FixedFunction> create(RendererKind kind, int width, int height);

    void enable(uint32_t capability) override;
    void disable(uint32_t capability) override;
    void blend_func(uint32_t source, uint32_t destination) override;
    void depth_func(uint32_t function) override;
    void depth_mask(bool on) override;
    void depth_range(float z_near, float z_far) override;
    void cull_face(uint32_t face) override;
    void color_mask(bool r, bool g, bool b, bool a) override;
    void viewport(int x, int y, int width, int height) override;
    void scissor(int x, int y, int width, int height) override;
    void clear_color(float r, float g, float b, float a) override;
    void clear_depth(float depth) override;
    void clear_stencil(int stencil) override;
    void clear(uint32_t mask) override;

    uint32_t gen_texture() override;
    void delete_texture(uint32_t name) override;
    void bind_texture(uint32_t name) override;
    void tex_parameter(uint32_t name, int value) override;
    void tex_image_2d(uint32_t format, int width, int height, const void* pixels) override;
    void tex_sub_image_2d(int x, int y, int width, int height, uint32_t format, const void* pixels) override;
    void unpack_alignment(int alignment) override;
    int max_texture_size() const override { return max_texture_size_; }
    bool has_extension(std::string_view name) const override;

    bool has_framebuffer_objects() const override { return framebuffers_.complete(); }
    int max_renderbuffer_size() const override { return max_renderbuffer_size_; }
    uint32_t gen_framebuffer() override;
    void delete_framebuffer(uint32_t name) override;
    void bind_framebuffer(uint32_t name) override;
    uint32_t gen_renderbuffer() override;
    void delete_renderbuffer(uint32_t name) override;
    void bind_renderbuffer(uint32_t name) override;
    void depth_renderbuffer_storage(int width, int height) override;
    bool attach_to_framebuffer(uint32_t texture, uint32_t depth) override;

    bool read_pixels(int x, int y, int width, int height, uint8_t* rgba) override;
    void finish() override;
    uint32_t take_error() override;

protected:
    // `framebuffer_suffix` names the framebuffer entry points: "OES" for the extension's.
    GlesBackend(int width, int height, const char* framebuffer_suffix);

    // Capabilities the fixed function has and GL ES 2.0 has not are recorded only; GL ES 1.1
    // takes them all.
    virtual bool takes_capability(uint32_t capability) const = 0;

private:
    // Framebuffer-object entry points, the same signatures in GL ES 2.0 and the extension.
    struct FramebufferFunctions {
        void (*gen_framebuffers)(int, unsigned*) = nullptr;
        void (*delete_framebuffers)(int, const unsigned*) = nullptr;
        void (*bind_framebuffer)(unsigned, unsigned) = nullptr;
        void (*framebuffer_texture_2d)(unsigned, unsigned, unsigned, unsigned, int) = nullptr;
        void (*framebuffer_renderbuffer)(unsigned, unsigned, unsigned, unsigned) = nullptr;
        unsigned (*check_framebuffer_status)(unsigned) = nullptr;
        void (*gen_renderbuffers)(int, unsigned*) = nullptr;
        void (*delete_renderbuffers)(int, const unsigned*) = nullptr;
        void (*bind_renderbuffer)(unsigned, unsigned) = nullptr;
        void (*renderbuffer_storage)(unsigned, unsigned, int, int) = nullptr;
        bool complete() const;
    };

    FramebufferFunctions framebuffers_;
    int max_texture_size_ = 0;
    int max_renderbuffer_size_ = 0;
};

}  // namespace lumivera
