#include "plugins/image/picture_record.h"
#include "plugins/image/picture_resample.h"
#include "support/headless_gl.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace lumivera {
namespace {


std::vector<uint8_t> pattern(size_t n)
{
    std::vector<uint8_t> data(n);
    for (size_t i = 0; i < n; ++i) data[i] = uint8_t(i * 37 + (i >> 5) * 11 + 5);
    return data;
}

// Draws the bound texture over a width x height viewport at the origin, one texel per pixel
// when the texture has that size, and reads the pixels back (bottom row first). `alpha_as_colour`
// draws the texture's alpha into every colour channel instead of its colour.
std::vector<uint8_t> draw_texture_pass(int width, int height, bool alpha_as_colour)
{
    glViewport(0, 0, width, height);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrthof(0, 1, 0, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    if (alpha_as_colour) {
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_REPLACE);
        glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB, GL_TEXTURE);
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_ALPHA);
    }
    glColor4f(1, 1, 1, 1);
    const float quad[] = {0, 0, 1, 0, 1, 1, 0, 1};
    glVertexPointer(2, GL_FLOAT, 0, quad);
    glTexCoordPointer(2, GL_FLOAT, 0, quad);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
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
            rgba.insert(rgba.end(), {texels[i], texels[i + 1], texels[i + 2],
                                     uint8_t(bytes == 4 ? texels[i + 3] : 255)});
        }
    }
    return rgba;
}

class PictureUploadTest : public ::testing::Test {
protected:
    // The GL context the pictures upload into, current while the fixture lives.
    test::DevicePtr gl_ = test::open_headless_device(256, 256, 256.0f, 256.0f);
    void SetUp() override { ASSERT_TRUE(gl_); }
};

TEST_F(PictureUploadTest, ResizesToPowerOfTwoSidesWithTheResampler)
{
    struct Case {
        int width, height, bits, texture_width, texture_height;
    };
    for (const Case& c : {Case{100, 70, 24, 128, 64}, Case{3, 5, 8, 4, 8}, Case{40, 24, 32, 32, 32},
                          Case{256, 256, 24, 256, 256}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const int bytes = c.bits / 8;
        const auto source = pattern(size_t(c.width) * c.height * bytes);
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

TEST_F(PictureUploadTest, NarrowRowsAreReadWithoutPadding)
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

TEST_F(PictureUploadTest, UploadsAgainAfterTheTextureWasDropped)
{
    const auto source = pattern(16 * 8 * 4);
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

TEST_F(PictureUploadTest, SixteenBitPicturesGetANameWithoutAnImage)
{
    PictureRecord record;
    ASSERT_TRUE(make_picture_record(4, 4, 16, pattern(32), record));
    upload_picture(record, nullptr);
    EXPECT_NE(record.texture, 0u);
    EXPECT_FALSE(record.pixels);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    delete_picture_texture(record);
}

TEST_F(PictureUploadTest, BindFlagsChooseWrapAndAlwaysNearest)
{
    PictureRecord record;
    ASSERT_TRUE(make_picture_record(4, 4, 24, pattern(48), record));
    upload_picture(record, nullptr);
    struct Case {
        uint32_t flags;
        GLint wrap;
    };
    for (const Case& c : {Case{0x30, GL_CLAMP_TO_EDGE}, Case{0x48, GL_REPEAT}, Case{0x50, GL_CLAMP_TO_EDGE},
                          Case{0x28, GL_REPEAT}}) {
        apply_texture_flags(c.flags);
        GLint value = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &value);
        EXPECT_EQ(value, c.wrap) << c.flags;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &value);
        EXPECT_EQ(value, c.wrap) << c.flags;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &value);
        EXPECT_EQ(value, GL_NEAREST);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &value);
        EXPECT_EQ(value, GL_NEAREST);
    }
    delete_picture_texture(record);
}

}  // namespace
}  // namespace lumivera
