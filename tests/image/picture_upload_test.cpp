#include "plugins/image/picture_record.h"
#include "plugins/image/picture_resample.h"
#include "support/headless_gl.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace lumivera {
namespace {

std::vector<uint8_t> upload_bytes(size_t n)
{
    std::vector<uint8_t> data(n);
    for (size_t i = 0; i < n; ++i) data[i] = uint8_t(i * 37 + (i >> 5) * 11 + 5);
    return data;
}

// Draws the bound texture over a width x height viewport at the origin, one texel per pixel
// when the texture has that size, and reads the pixels back (bottom row first). `alpha_as_colour`
// draws the texture's alpha into every colour channel instead of its colour: white cleared, then
// multiplied by the texel's alpha by blending.
std::vector<uint8_t> draw_texture_pass(int width, int height, bool alpha_as_colour)
{
    FixedFunction& gl = FixedFunction::current();
    gl.viewport(0, 0, width, height);
    const float clear = alpha_as_colour ? 1.0f : 0.0f;
    gl.clear_color(clear, clear, clear, clear);
    gl.clear(gl::kColorBufferBit);
    gl.matrix_mode(gl::kProjection);
    gl.load_identity();
    gl.ortho(0, 1, 0, 1, -1, 1);
    gl.matrix_mode(gl::kModelview);
    gl.load_identity();
    if (alpha_as_colour) {
        gl.enable(gl::kBlend);
        gl.blend_func(gl::kZero, gl::kSrcAlpha);
    } else {
        gl.disable(gl::kBlend);
    }
    gl.enable(gl::kTexture2D);
    gl.color(1, 1, 1, 1);
    const float quad[] = {0, 0, 1, 0, 1, 1, 0, 1};
    gl.vertex_pointer(2, gl::kFloat, 0, quad);
    gl.tex_coord_pointer(2, gl::kFloat, 0, quad);
    gl.enable_client_state(gl::kVertexArray);
    gl.enable_client_state(gl::kTextureCoordArray);
    gl.draw_arrays(gl::kTriangleFan, 0, 4);
    gl.disable_client_state(gl::kVertexArray);
    gl.disable_client_state(gl::kTextureCoordArray);
    gl.disable(gl::kTexture2D);
    gl.disable(gl::kBlend);
    gl.blend_func(gl::kOne, gl::kZero);
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    EXPECT_TRUE(gl.read_pixels(0, 0, width, height, pixels.data()));
    return pixels;
}

// The texture's RGBA texels as drawn. The device's surface keeps no alpha of its own, so the
// alpha comes from a second pass that draws it as colour.
std::vector<uint8_t> draw_texture(int width, int height)
{
    std::vector<uint8_t> pixels = draw_texture_pass(width, height, false);
    const std::vector<uint8_t> alpha = draw_texture_pass(width, height, true);
    for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = alpha[i - 1];
    return pixels;
}

// What the screen shows of a texture of `bytes` per pixel with a white vertex colour.
std::vector<uint8_t> expected_rgba(const std::vector<uint8_t>& texels, int bytes)
{
    std::vector<uint8_t> rgba;
    for (size_t i = 0; i < texels.size(); i += size_t(bytes)) {
        if (bytes == 1) {
            rgba.insert(rgba.end(), {255, 255, 255, texels[i]});
        } else {
            rgba.insert(rgba.end(),
                        {texels[i], texels[i + 1], texels[i + 2], uint8_t(bytes == 4 ? texels[i + 3] : 255)});
        }
    }
    return rgba;
}

class PictureUploadTest : public test::RendererTest {
protected:
    // The GL context the pictures upload into, current while the fixture lives.
    test::DevicePtr gl_ = open_device(256, 256, 256.0f, 256.0f);
    void SetUp() override { ASSERT_TRUE(gl_); }
};

TEST_P(PictureUploadTest, ResizesToPowerOfTwoSidesWithTheResampler)
{
    struct Case {
        int width, height, bits, texture_width, texture_height;
    };
    for (const Case& c :
         {Case{100, 70, 24, 128, 64}, Case{3, 5, 8, 4, 8}, Case{40, 24, 32, 32, 32}, Case{256, 256, 24, 256, 256}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const int bytes = c.bits / 8;
        const auto source = upload_bytes(size_t(c.width) * c.height * bytes);
        PictureRecord record;
        ASSERT_TRUE(make_picture_record(c.width, c.height, c.bits, source, record));
        upload_picture(record, nullptr);
        EXPECT_NE(record.texture, 0u);
        EXPECT_FALSE(record.pixels);
        EXPECT_EQ(record.width, c.width);
        apply_texture_flags(0x30);

        std::vector<uint8_t> texels = source;
        if (c.texture_width != c.width || c.texture_height != c.height) {
            texels.assign(size_t(c.texture_width) * c.texture_height * bytes, 0);
            resample_bilinear(source, c.width, c.height, texels, c.texture_width, c.texture_height, bytes);
        }
        EXPECT_EQ(draw_texture(c.texture_width, c.texture_height), expected_rgba(texels, bytes));
        delete_picture_texture(record);
        EXPECT_EQ(record.texture, 0u);
    }
}

TEST_P(PictureUploadTest, NarrowRowsAreReadWithoutPadding)
{
    // 2 x 2 RGB: rows of 6 bytes, which 4-byte row alignment would misread.
    const std::vector<uint8_t> source{255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0};
    PictureRecord record;
    ASSERT_TRUE(make_picture_record(2, 2, 24, source, record));
    upload_picture(record, nullptr);
    apply_texture_flags(0x30);
    EXPECT_EQ(draw_texture(2, 2), expected_rgba(source, 3));
    delete_picture_texture(record);
}

TEST_P(PictureUploadTest, UploadsAgainAfterTheTextureWasDropped)
{
    const auto source = upload_bytes(16 * 8 * 4);
    PictureRecord record;
    ASSERT_TRUE(make_picture_record(16, 8, 32, source, record));
    upload_picture(record, nullptr);
    ASSERT_FALSE(record.pixels);
    delete_picture_texture(record);

    upload_picture(record, nullptr);
    ASSERT_NE(record.texture, 0u);
    apply_texture_flags(0x48);
    EXPECT_EQ(draw_texture(16, 8), expected_rgba(source, 4));
    delete_picture_texture(record);
}

TEST_P(PictureUploadTest, SixteenBitPicturesGetANameWithoutAnImage)
{
    PictureRecord record;
    ASSERT_TRUE(make_picture_record(4, 4, 16, upload_bytes(32), record));
    upload_picture(record, nullptr);
    EXPECT_NE(record.texture, 0u);
    EXPECT_FALSE(record.pixels);
    EXPECT_EQ(FixedFunction::current().take_error(), gl::kNoError);
    delete_picture_texture(record);
}

TEST_P(PictureUploadTest, BindFlagsChooseWrapAndAlwaysNearest)
{
    PictureRecord record;
    ASSERT_TRUE(make_picture_record(4, 4, 24, upload_bytes(48), record));
    upload_picture(record, nullptr);
    struct Case {
        uint32_t flags;
        int wrap;
    };
    for (const Case& c : {Case{0x30, gl::kClampToEdge}, Case{0x48, gl::kRepeat}, Case{0x50, gl::kClampToEdge},
                          Case{0x28, gl::kRepeat}}) {
        apply_texture_flags(c.flags);
        // The seam keeps no record of texture parameters; both GL ES versions answer them.
        GLint value = 0;
        glGetTexParameteriv(gl::kTexture2D, gl::kTextureWrapS, &value);
        EXPECT_EQ(value, c.wrap) << c.flags;
        glGetTexParameteriv(gl::kTexture2D, gl::kTextureWrapT, &value);
        EXPECT_EQ(value, c.wrap) << c.flags;
        glGetTexParameteriv(gl::kTexture2D, gl::kTextureMinFilter, &value);
        EXPECT_EQ(value, GLint(gl::kNearest));
        glGetTexParameteriv(gl::kTexture2D, gl::kTextureMagFilter, &value);
        EXPECT_EQ(value, GLint(gl::kNearest));
    }
    delete_picture_texture(record);
}

INSTANTIATE_TEST_SUITE_P(Renderers, PictureUploadTest, test::kRenderers, test::renderer_name_of);

}  // namespace
}  // namespace lumivera
