#include "plugins/image/picture_record.h"
#include "plugins/image/picture_resample.h"
#include "support/gl_context.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace lumivera {
namespace {

using test::HeadlessGlContext;

std::vector<uint8_t> pattern(size_t n)
{
    std::vector<uint8_t> data(n);
    for (size_t i = 0; i < n; ++i) data[i] = uint8_t(i * 37 + (i >> 5) * 11 + 5);
    return data;
}

// Draws the bound texture over a width x height viewport at the origin, one texel per pixel
// when the texture has that size, and reads the pixels back (bottom row first).
std::vector<uint8_t> draw_texture(int width, int height)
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
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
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
    HeadlessGlContext gl_{256, 256};
    void SetUp() override { ASSERT_TRUE(gl_.ok()) << gl_.error(); }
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
        upload_picture(record);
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
    upload_picture(record);
    apply_texture_flags(0x30);
    EXPECT_EQ(draw_texture(2, 2), expected_rgba(source, 3));
    delete_picture_texture(record);
}

TEST_F(PictureUploadTest, UploadsAgainAfterTheTextureWasDropped)
{
    const auto source = pattern(16 * 8 * 4);
    PictureRecord record;
    ASSERT_TRUE(make_picture_record(16, 8, 32, source, record));
    upload_picture(record);
    ASSERT_FALSE(record.pixels);
    delete_picture_texture(record);

    upload_picture(record);
    ASSERT_NE(record.texture, 0u);
    apply_texture_flags(0x48);
    EXPECT_EQ(draw_texture(16, 8), expected_rgba(source, 4));
    delete_picture_texture(record);
}

TEST_F(PictureUploadTest, SixteenBitPicturesGetANameWithoutAnImage)
{
    PictureRecord record;
    ASSERT_TRUE(make_picture_record(4, 4, 16, pattern(32), record));
    upload_picture(record);
    EXPECT_NE(record.texture, 0u);
    EXPECT_FALSE(record.pixels);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    delete_picture_texture(record);
}

TEST_F(PictureUploadTest, BindFlagsChooseWrapAndAlwaysNearest)
{
    PictureRecord record;
    ASSERT_TRUE(make_picture_record(4, 4, 24, pattern(48), record));
    upload_picture(record);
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
