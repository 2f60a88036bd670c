// GL ES 2.0's shaders draw what GL ES 1.1's fixed function draws: the showcase at times spread
// over its length, and a small stage of each plug-in, agree between the two renderers within a
// rounding's difference.
#include "plugins/builtin_classes.h"
#include "cli/render.h"
#include "core/class_registry.h"
#include "platform/png_file.h"
#include "plugins/spectrum/audio_spectrum.h"
#include "support/effect_stages.h"
#include "support/headless_gl.h"
#include "support/temp_files.h"
#include "timeline/composition.h"
#include "timeline/document.h"
#include "support/test_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace lumivera {
namespace {

// A stage matches when the mean absolute difference over colour channels is at most 1 and no
// single channel differs by more than 8.
constexpr double kMaxMean = 1.0;
constexpr int kMaxChannel = 8;

struct Difference {
    double mean = 0.0;
    int max = 0;
};

// Over the colour channels of two RGBA images of one size.
Difference difference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    Difference d;
    // A size mismatch or an empty frame gives 255 on both fields, which fails any match. Alpha,
    // every fourth byte, is skipped, so the mean divides by three quarters of the bytes: 2 pixels
    // of 8 bytes average over 6 values.
    if (a.size() != b.size() || a.empty()) return {255.0, 255};
    double sum = 0.0;
    for (size_t i = 0; i < a.size(); ++i) {
        if (i % 4 == 3) continue;
        const int off = std::abs(int(a[i]) - int(b[i]));
        sum += off;
        d.max = std::max(d.max, off);
    }
    d.mean = sum / double(a.size() / 4 * 3);
    return d;
}

// Prints the margins even when they pass, so how close the renderers came shows in the log.
void expect_match(const std::string& what, const std::vector<uint8_t>& es1, const std::vector<uint8_t>& es2)
{
    const Difference d = difference(es1, es2);
    EXPECT_TRUE(d.mean <= kMaxMean && d.max <= kMaxChannel)
        << what << ": es1 and es2 differ by " << d.mean << " on average, at most " << d.max << " in a channel";
    std::printf("[ renderer ] %s: mean %.4f, max %d\n", what.c_str(), d.mean, d.max);
}

// Renders the showcase at every time in one run and reads the frames back by their position in
// times: the third time is frame_000002.png. Missing frames fail an expectation but still leave a
// default picture in their slot.
std::vector<PngPicture> render_showcase(const std::string& out, const std::vector<std::string>& times,
                                        const char* renderer)
{
    RenderOptions options;
    options.document = LUMIVERA_SHOWCASE_DOCUMENT;
    options.out = out;
    options.music = test::kShowcaseMusic;
    options.at = times;
    options.renderer = renderer;
    std::ostringstream err;
    EXPECT_EQ(run_render(options, err), 0) << renderer << ": " << err.str();
    std::vector<PngPicture> pictures(times.size());
    for (size_t i = 0; i < times.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame_%06zu.png", i);
        std::string error;
        EXPECT_TRUE(read_png_file(out + name, pictures[i], error)) << renderer << " " << times[i] << ": " << error;
    }
    return pictures;
}

TEST(RendererMatch, ShowcaseAtTenTimesOverItsLength)
{
    // Rendering closes its device, which would unload Mesa's driver and make its caches look
    // like leaks; a device opened here keeps the driver loaded.
    const test::DevicePtr keep_driver = test::open_headless_device(16, 16, 16.0f, 16.0f);
    ASSERT_TRUE(keep_driver);
    ClassRegistryC registry;
    register_all_classes(registry);
    Document document(registry);
    ASSERT_EQ(document.load(LUMIVERA_SHOWCASE_DOCUMENT), 0) << document.get_failure_report();
    const int64_t length = document.get_composition().get_length();
    ASSERT_GT(length, 0);
    std::vector<std::string> times;
    // Takes the middle of each tenth of the length as (2i + 1) * length / 20, so a length of 2000
    // gives 100, 300 and so on up to 1900.
    for (int64_t i = 0; i < 10; ++i) times.push_back(std::to_string((2 * i + 1) * length / 20));

    test::TempDir dir;
    // Each renderer writes into its own directory, so the two runs never overwrite each other's
    // frame files.
    const std::vector<PngPicture> es1 = render_showcase(dir.file("es1"), times, "es1");
    const std::vector<PngPicture> es2 = render_showcase(dir.file("es2"), times, "es2");
    for (size_t i = 0; i < times.size(); ++i) expect_match("showcase at " + times[i], es1[i].pixels, es2[i].pixels);
}

// An image effect whose opacity follows a band of the audio spectrum.
void spectrum_pulse(test::Stage& stage)
{
    test::textured_image(stage);
    auto* spectrum = new AudioSpectrumC();
    stage.devices.add(spectrum);
    // Eight bands of 600 level values each, all silent except band 3, which the effect is then set
    // to follow with a band amount of 0.5.
    std::vector<std::vector<uint8_t>> levels(8, std::vector<uint8_t>(600, 0));
    levels[3].assign(600, 102);  // 0.4
    spectrum->set_bands(levels);
    test::parameter<FloatParameterC>(*stage.effect, 1, ImageEffectC::kBandAmount).set_value(0, 0.5f);
    test::parameter<IntParameterC>(*stage.effect, 1, ImageEffectC::kBand).set_value(0, 3);
}

// The frame of one stage drawn as the application draws it, bottom row first.
std::vector<uint8_t> render_stage(ClassId class_id, void (*set_up)(test::Stage&), RendererChoice renderer)
{
    test::Stage stage;
    register_all_classes(stage.registry);
    // The raw pointer and the reference are taken before release hands the device to
    // stage.devices, so both stay usable once the unique pointer is empty.
    test::DevicePtr owned =
        test::open_headless_device(test::kWidth, test::kHeight, float(test::kWidth), float(test::kHeight), renderer);
    EXPECT_TRUE(owned);
    // An empty frame fails expect_match, because difference gives 255 for it.
    if (!owned) return {};
    GlDeviceDriver& device = *owned;
    stage.device = owned.get();
    stage.devices.add(owned.release());
    stage.effect.reset(stage.registry.create_as<EffectC>(class_id));
    EXPECT_TRUE(stage.effect);
    if (!stage.effect) return {};
    // initialise runs before set_up, so each set-up function finds an effect already tied to
    // stage.demo.
    stage.effect->initialise(1, &stage.demo);
    set_up(stage);
    // The frame is cleared to black and drawn at time 600, so any colour left in it came from the
    // effect.
    return test::draw_one_frame(device, test::kClearEverything, ColorC(0.0f, 0.0f, 0.0f),
                                [&] { stage.effect->render(600); })
        .rgba;
}

TEST(RendererMatch, EachPlugInsStage)
{
    struct Case {
        const char* name;
        ClassId class_id;
        void (*set_up)(test::Stage&);
    };
    const Case cases[] = {
        {"image effect with a picture", ImageEffectC::kClassId, test::textured_image},
        {"image effect with a 16-bit picture", ImageEffectC::kClassId, test::sixteen_bit_image},
        {"nested scene", SceneEffectC::kClassId, test::nested_composition},
        {"scene to image", ImageEffectC::kClassId, test::own_rendered_picture},
        {"simple engine 3D scene", SimpleEngineEffectC::kClassId, test::textured_scene},
        {"spline ribbon", SplineEffectC::kClassId, test::coloured_ribbon},
        {"spline tunnel", SplineEffectC::kClassId, test::tunnel},
        {"audio spectrum", ImageEffectC::kClassId, spectrum_pulse},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> es1 = render_stage(c.class_id, c.set_up, RendererChoice::kEs1);
        const std::vector<uint8_t> es2 = render_stage(c.class_id, c.set_up, RendererChoice::kEs2);
        bool shows = false;
        // Any non-zero colour byte in the ES 1.1 frame counts as drawing; alpha is skipped, as
        // only colour is compared.
        for (size_t i = 0; i < es1.size(); ++i) shows = shows || (i % 4 != 3 && es1[i] != 0);
        EXPECT_TRUE(shows) << "the stage draws nothing to compare";
        expect_match(c.name, es1, es2);
    }
}

}  // namespace
}  // namespace lumivera
