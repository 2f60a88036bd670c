/*
 * Renders the image effect on a headless GL device for each renderer and checks read-back pixels,
 * texture coordinates, bind flags, the last colour and the GL state left behind. The fixture opens
 * a 400 x 240 device whose layout matches it, so one layout unit is one pixel. It registers the
 * device in a device context that the demo interface points at, initialises the effect and centres
 * it at (200, 120). Helpers reach parameters by group and index. show() attaches a picture through
 * a file handle, and frame() clears to black, renders one time and returns the pixels.
 */
#include "plugins/image/image_effect.h"

#include "core/device_context.h"
#include "params/color_parameter.h"
#include "params/file_parameter.h"
#include "params/float_parameter.h"
#include "params/int_parameter.h"
#include "params/parameter_group.h"
#include "params/vector_parameter.h"
#include "plugins/image/png_image.h"
#include "plugins/spectrum/audio_spectrum.h"
#include "support/headless_gl.h"
#include "timeline/demo_interface.h"
#include "timeline/file_handle.h"
#include "timeline/time_context.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <vector>

namespace lumivera {
namespace {

using Rgb = std::array<uint8_t, 3>;
// Compared byte for byte with read-back pixels. kMarker matches no quadrant colour, so finding it
// at one pixel proves both orientation and texel alignment.
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kBlue{0, 0, 255};
constexpr Rgb kYellow{255, 255, 0};
constexpr Rgb kMarker{10, 200, 90};

// 256 x 128 RGB in four quadrants, first stored row at the bottom: red and green below, blue
// and yellow above; one marker texel at column 20 of stored row 10.
std::vector<uint8_t> quadrant_picture()
{
    std::vector<uint8_t> pixels;
    // Rows are the outer loop, so row 0 is stored first, giving 256 * 128 * 3 = 98304 bytes. For
    // example, row 70, column 200 falls in the upper right quadrant and is yellow.
    for (int row = 0; row < 128; ++row)
        for (int column = 0; column < 256; ++column) {
            Rgb c = row < 64 ? (column < 128 ? kRed : kGreen) : (column < 128 ? kBlue : kYellow);
            if (row == 10 && column == 20) c = kMarker;
            pixels.insert(pixels.end(), c.begin(), c.end());
        }
    return pixels;
}

// Returns width * height RGB triples, and an empty vector when the product is zero or negative.
std::vector<uint8_t> solid(int width, int height, Rgb colour)
{
    std::vector<uint8_t> pixels;
    for (int i = 0; i < width * height; ++i) pixels.insert(pixels.end(), colour.begin(), colour.end());
    return pixels;
}

// A 400 x 240 headless device whose layout is the picture, one unit per pixel.
class ImageEffectRenderTest : public test::RendererTest {
protected:
    void SetUp() override
    {
        // Equal surface and layout sizes give one unit per pixel. The letterbox test below uses
        // unequal sizes.
        test::DevicePtr device = open_device(400, 240, 400.0f, 240.0f);
        ASSERT_TRUE(device);
        // The raw pointer is read before release() hands the device to devices_, which then holds
        // it for the fixture's lifetime.
        device_ = device.get();
        devices_.add(device.release());
        effect_.initialise(1, &demo_);
        // Centre of the 400 x 240 layout, so the default quad is centred on the surface.
        position().set_value(0, {200, 120});
    }

    template <typename P>
    P& attribute(int index)
    {
        // Group 1 holds the attributes. The index is one of the ImageEffectC constants.
        return *dynamic_cast<P*>(effect_.get_parameter_group(1)->get_parameter(index));
    }
    Vector2ParameterC& position()
    {
        return *dynamic_cast<Vector2ParameterC*>(
            effect_.get_parameter_group(0)->get_parameter(ImageEffectC::kPosition));
    }
    Vector2ParameterC& scale()
    {
        return *dynamic_cast<Vector2ParameterC*>(effect_.get_parameter_group(0)->get_parameter(ImageEffectC::kScale));
    }
    void show(PngImageC& picture)
    {
        // The handle serves the picture, the file parameter points at the handle from time 0, and
        // then the picture is initialised with the same demo interface.
        handle_.set_importable(&picture);
        attribute<FileParameterC>(ImageEffectC::kImage).set_file(0, &handle_);
        picture.initialise(1, &demo_);
    }
    test::Pixels frame(int32_t time)
    {
        // Each call clears to black first, so pixels outside the quad read kBlack and partial
        // alpha blends over black.
        return test::draw_one_frame(*device_, DeviceDriverC::kClearColor, ColorC(0.0f, 0.0f, 0.0f),
                                    [&] { effect_.render(time); });
    }

    // Members are built in declaration order, so devices_ and time_ exist before demo_ takes their
    // addresses. effect_, declared last, is destroyed first.
    DeviceContextC devices_;
    GlDeviceDriver* device_ = nullptr;
    TimeContextC time_{120, 4, 2};
    DemoInterfaceC demo_{nullptr, nullptr, &devices_, &time_};
    FileHandleC handle_;
    ImageEffectC effect_;
};

TEST_P(ImageEffectRenderTest, WithoutPictureDrawsAFlatSquareInItsColour)
{
    attribute<ColorParameterC>(ImageEffectC::kColor).set_value(0, ColorC(1.0f, 0.0f, 0.0f));
    const test::Pixels p = frame(0);
    struct Case {
        int x, y;
        Rgb expected;
    };
    // With no picture the quad is 50 units wide around (200, 120), so pixels 175..224 and 95..144
    // are lit. The next pixel out on each side is black.
    for (const Case& c : {Case{200, 120, kRed}, Case{175, 95, kRed}, Case{224, 144, kRed}, Case{174, 120, kBlack},
                          Case{225, 120, kBlack}, Case{200, 94, kBlack}, Case{200, 145, kBlack}}) {
        EXPECT_EQ(p.rgb(c.x, c.y), c.expected) << c.x << ", " << c.y;
    }
    // The same value the texture-scale test sees with the default Clamp and Bilinear choices.
    EXPECT_EQ(effect_.get_last_bind_flags(), 0x30u);
}

TEST_P(ImageEffectRenderTest, ShowsThePictureUprightTexelForTexel)
{
    PngImageC picture;
    ASSERT_TRUE(picture.add_picture(256, 128, 24, quadrant_picture()));
    show(picture);
    const test::Pixels p = frame(0);
    // The quad covers x 72..327 and y 56..183.
    struct Case {
        int x, y;
        Rgb expected;
    };
    // The quad spans 200 - 128 = 72 to 327 and 120 - 64 = 56 to 183. The marker texel (20, 10)
    // lands at pixel (92, 66), which shows that stored row 10 ends up 10 pixels above the quad's
    // bottom edge.
    for (const Case& c :
         {Case{100, 70, kRed}, Case{300, 70, kGreen}, Case{100, 170, kBlue}, Case{300, 170, kYellow},
          Case{72 + 20, 56 + 10, kMarker}, Case{72, 100, kRed}, Case{71, 100, kBlack}, Case{327, 100, kGreen},
          Case{328, 100, kBlack}, Case{200, 55, kBlack}, Case{200, 184, kBlack}, Case{150, 183, kBlue}}) {
        EXPECT_EQ(p.rgb(c.x, c.y), c.expected) << c.x << ", " << c.y;
    }
    const auto& uv = effect_.get_texture_coordinates();
    EXPECT_EQ(uv[0], (Vector2C{0, 0}));
    EXPECT_EQ(uv[2], (Vector2C{1, 1}));
    EXPECT_EQ(effect_.get_last_color(), (std::array<float, 4>{1, 1, 1, 1}));
}

TEST_P(ImageEffectRenderTest, TextureScaleRepeatsOrClampsThePicture)
{
    PngImageC picture;
    ASSERT_TRUE(picture.add_picture(256, 128, 24, quadrant_picture()));
    show(picture);
    attribute<Vector2ParameterC>(ImageEffectC::kTextureScale).set_value(0, {2, 2});

    // Clamp (the default): beyond the picture the edge texels stretch.
    test::Pixels p = frame(0);
    const auto& uv = effect_.get_texture_coordinates();
    // A scale of 2 widens the coordinate span to 2 around the centre 0.5, giving -0.5 to 1.5.
    EXPECT_EQ(uv[0], (Vector2C{-0.5f, -0.5f}));
    EXPECT_EQ(uv[1], (Vector2C{1.5f, -0.5f}));
    EXPECT_EQ(uv[2], (Vector2C{1.5f, 1.5f}));
    EXPECT_EQ(effect_.get_last_bind_flags(), 0x30u);
    // Pixel 98 is 26 pixels into the quad: s = -0.5 + 2 * 26 / 256, about -0.29. Row 88 is 32
    // pixels up, so t = -0.5 + 2 * 32 / 128 = 0, the red half.
    EXPECT_EQ(p.rgb(98, 88), kRed);     // s = -0.29 clamps to the left edge
    EXPECT_EQ(p.rgb(301, 88), kGreen);  // s = 1.29 clamps to the right edge
    EXPECT_EQ(p.rgb(160, 100), kRed);   // the picture at half size in the middle
    // Pixel (240, 140) gives s = -0.5 + 2 * 168 / 256 = 0.81 and t = -0.5 + 2 * 84 / 128 = 0.81,
    // the yellow quadrant.
    EXPECT_EQ(p.rgb(240, 140), kYellow);

    // Repeat with nearest: the picture tiles.
    attribute<IntParameterC>(ImageEffectC::kWrap).set_value(0, 1);
    attribute<IntParameterC>(ImageEffectC::kResample).set_value(0, 1);
    p = frame(0);
    // The flags change from 0x30 once Repeat and Nearest are chosen.
    EXPECT_EQ(effect_.get_last_bind_flags(), 0x48u);
    EXPECT_EQ(p.rgb(98, 88), kGreen);  // s = -0.29 wraps to 0.71
    EXPECT_EQ(p.rgb(160, 100), kRed);
}

TEST_P(ImageEffectRenderTest, OffsetMovesThePictureInLayoutUnits)
{
    PngImageC picture;
    ASSERT_TRUE(picture.add_picture(256, 128, 24, quadrant_picture()));
    show(picture);
    attribute<Vector2ParameterC>(ImageEffectC::kOffset).set_value(0, {64, 0});
    frame(0);
    // 64 units of a 256-unit picture: a quarter of the texture.
    EXPECT_FLOAT_EQ(effect_.get_texture_coordinates()[0].x, -0.25f);
    // A positive offset lowers both coordinates, so the picture's left edge appears 64 units to
    // the right.
    EXPECT_FLOAT_EQ(effect_.get_texture_coordinates()[1].x, 0.75f);
}

TEST_P(ImageEffectRenderTest, OpacityMultipliesTheColourAlpha)
{
    ColorC colour(1.0f, 1.0f, 1.0f);
    colour.a = 0.8f;
    attribute<ColorParameterC>(ImageEffectC::kColor).set_value(0, colour);
    struct Case {
        float opacity, alpha;
    };
    // The colour alpha 0.8 times opacity 0.5 gives 0.4. Over black, the red channel is about 0.4 *
    // 255 = 102, within 1.
    for (const Case& c : {Case{0.5f, 0.4f}, Case{1.0f, 0.8f}}) {
        attribute<FloatParameterC>(ImageEffectC::kOpacity).set_value(0, c.opacity);
        const test::Pixels p = frame(0);
        EXPECT_FLOAT_EQ(effect_.get_last_color()[3], c.alpha);
        // Blended over black.
        EXPECT_NEAR(int(p.rgb(200, 120)[0]), int(c.alpha * 255.0f), 1);
    }
}

TEST_P(ImageEffectRenderTest, ZoomStepsThroughTheSequence)
{
    PngImageC sequence;
    ASSERT_TRUE(sequence.add_picture(4, 4, 24, solid(4, 4, kRed)));
    ASSERT_TRUE(sequence.add_picture(4, 4, 24, solid(4, 4, kGreen)));
    ASSERT_TRUE(sequence.add_picture(4, 4, 24, solid(4, 4, kBlue)));
    show(sequence);
    // The 4 x 4 pictures are drawn 80 units wide, large enough to sample the centre pixel.
    scale().set_value(0, {20, 20});
    attribute<FloatParameterC>(ImageEffectC::kZoomSpeed).set_value(0, 1.0f);

    // 1.5 periods: picture 1 and a quarter of the texture.
    test::Pixels p = frame(3072);
    // Time 3072 is 1.5 times 2048, so the period count is 1, and 1 % 3 selects picture 1.
    EXPECT_EQ(sequence.get_current_picture(), 1);
    EXPECT_EQ(effect_.get_texture_coordinates()[0], (Vector2C{0.375f, 0.375f}));
    EXPECT_EQ(effect_.get_texture_coordinates()[2], (Vector2C{0.625f, 0.625f}));
    EXPECT_EQ(p.rgb(200, 120), kGreen);

    // Before the start the period count is -1, taken as unsigned: 4294967295 % 3 = 0.
    struct Case {
        int32_t time;
        int picture;
        Rgb colour;
    };
    // The periods are 0, 1, 2 (4196 / 2048 rounds down), 4 and -1, giving pictures 0, 1, 2, 4 % 3
    // = 1 and 0.
    for (const Case& c : {Case{0, 0, kRed}, Case{2048, 1, kGreen}, Case{4096 + 100, 2, kBlue},
                          Case{4 * 2048, 1, kGreen}, Case{-1, 0, kRed}}) {
        p = frame(c.time);
        EXPECT_EQ(sequence.get_current_picture(), c.picture) << c.time;
        EXPECT_EQ(p.rgb(200, 120), c.colour) << c.time;
    }
    // At the start of a period the central half shows: coordinates 0.25 to 0.75.
    frame(2048);
    // Together with 0.375 at half a period, this shows the shown window shrinking from half the
    // texture to a quarter within one period.
    EXPECT_EQ(effect_.get_texture_coordinates()[0], (Vector2C{0.25f, 0.25f}));
}

TEST_P(ImageEffectRenderTest, SpectrumBandPulsesTheOpacity)
{
    attribute<FloatParameterC>(ImageEffectC::kBandAmount).set_value(0, 0.25f);
    attribute<IntParameterC>(ImageEffectC::kBand).set_value(0, 3);
    // Band 3 with amount 0.25. The effect reads the spectrum through devices_, so before one is
    // added the alpha stays 1.
    frame(600);
    EXPECT_FLOAT_EQ(effect_.get_last_color()[3], 1.0f);  // no spectrum

    // devices_ takes the spectrum as it takes the device.
    auto* spectrum = new AudioSpectrumC();
    devices_.add(spectrum);
    frame(600);
    EXPECT_FLOAT_EQ(effect_.get_last_color()[3], 1.0f);  // a spectrum without bands

    // Eight bands of 600 levels each. Only band 3 is non-zero, at 51 / 255 = 0.2, and the alpha
    // drops to 0.8.
    std::vector<std::vector<uint8_t>> levels(8, std::vector<uint8_t>(600, 0));
    levels[3].assign(600, 51);  // 0.2
    spectrum->set_bands(levels);
    frame(600);
    EXPECT_FLOAT_EQ(effect_.get_last_color()[3], 0.8f);
    EXPECT_NEAR(spectrum->get_band_value(3), 0.2f, 1e-6f);
}

TEST_P(ImageEffectRenderTest, OtherBlendChoicesDrawNothing)
{
    attribute<ColorParameterC>(ImageEffectC::kColor).set_value(0, ColorC(1.0f, 1.0f, 1.0f));
    // Blends 1 to 6 leave the black clear colour untouched, but the bounds are still the 50-unit
    // square, so geometry is kept even when nothing is drawn.
    for (int32_t blend = 1; blend <= 6; ++blend) {
        attribute<IntParameterC>(ImageEffectC::kBlend).set_value(0, blend);
        const test::Pixels p = frame(0);
        EXPECT_EQ(p.rgb(200, 120), kBlack) << blend;
        BBox2C bounds;
        effect_.get_bounds(bounds);
        EXPECT_EQ(bounds, BBox2C({175, 95}, {225, 145}));
    }
    attribute<IntParameterC>(ImageEffectC::kBlend).set_value(0, 0);
    // Blend 0 with a white colour and no picture draws a white square.
    EXPECT_EQ(frame(0).rgb(200, 120), (Rgb{255, 255, 255}));
}

TEST_P(ImageEffectRenderTest, LeavesTheGlStateAsItFoundIt)
{
    PngImageC picture;
    ASSERT_TRUE(picture.add_picture(256, 128, 24, quadrant_picture()));
    show(picture);
    // Renders directly rather than through frame(), so the seam reports the state exactly as the
    // effect left it.
    device_->activate();
    effect_.render(0);
    EXPECT_FALSE(test::seam().is_enabled(gl::kTexture2D));
    EXPECT_FALSE(test::seam().is_enabled(gl::kBlend));
    EXPECT_TRUE(test::seam().get_depth_mask());
    EXPECT_FALSE(test::seam().client_array(gl::kVertexArray).on);
    EXPECT_FALSE(test::seam().client_array(gl::kTextureCoordArray).on);
    EXPECT_EQ(test::seam().take_error(), gl::kNoError);
}

class ImageEffectLetterbox : public test::RendererTest {};

TEST_P(ImageEffectLetterbox, PictureAreaIsPlacedInsideTheBands)
{
    // A 400 x 300 surface shows the 400 x 240 picture between two 30-pixel bands.
    DeviceContextC devices;
    test::DevicePtr owned = open_device(400, 300, 400.0f, 240.0f);
    ASSERT_TRUE(owned);
    GlDeviceDriver* device = owned.get();
    devices.add(owned.release());
    TimeContextC time(120, 4, 2);
    DemoInterfaceC demo(nullptr, nullptr, &devices, &time);
    ImageEffectC effect;
    effect.initialise(1, &demo);
    // Indices 0 and 3 of group 0 are Position and Scale.
    auto* position = dynamic_cast<Vector2ParameterC*>(effect.get_parameter_group(0)->get_parameter(0));
    auto* scale = dynamic_cast<Vector2ParameterC*>(effect.get_parameter_group(0)->get_parameter(3));
    // A white square over the lower left corner of the picture: (0, 0) to (50, 50).
    position->set_value(0, {25, 25});
    device->activate();
    device->clear(1, ColorC(0.0f, 0.0f, 0.0f), 1.0f, 0);
    effect.render(0);
    test::Pixels p = test::read_back(*device);
    EXPECT_EQ(p.rgb(25, 30 + 25), (Rgb{255, 255, 255}));
    EXPECT_EQ(p.rgb(25, 30 + 51), kBlack);
    EXPECT_EQ(p.rgb(25, 29), kBlack);   // the lower band
    EXPECT_EQ(p.rgb(25, 290), kBlack);  // the upper band
    // Layout y grows upwards: the picture's top edge is 30 pixels below the surface's.
    position->set_value(0, {200, 215});
    scale->set_value(0, {1, 1});
    device->activate();
    device->clear(1, ColorC(0.0f, 0.0f, 0.0f), 1.0f, 0);
    effect.render(0);
    p = test::read_back(*device);
    EXPECT_EQ(p.rgb(200, 30 + 239), (Rgb{255, 255, 255}));
}

// Each suite runs once for each entry of test::kRenderers, named by test::renderer_name_of.
INSTANTIATE_TEST_SUITE_P(Renderers, ImageEffectRenderTest, test::kRenderers, test::renderer_name_of);
INSTANTIATE_TEST_SUITE_P(Renderers, ImageEffectLetterbox, test::kRenderers, test::renderer_name_of);

}  // namespace
}  // namespace lumivera
