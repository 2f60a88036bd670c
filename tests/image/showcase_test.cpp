#include "app/builtin_classes.h"
#include "cli/build.h"
#include "cli/render.h"
#include "core/class_registry.h"
#include "core/effect.h"
#include "docfile/document.h"
#include "platform/png_file.h"
#include "plugins/image/png_image.h"
#include "support/headless_gl.h"
#include "support/temp_files.h"
#include "timeline/composition.h"
#include "timeline/file_handle.h"
#include "timeline/file_list.h"
#include "timeline/layer.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

namespace lumivera {
namespace {

const std::string kShowcase = std::string(LUMIVERA_TEST_DATA) + "/../../examples/showcase/showcase.json";

class ShowcaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Rendering closes its device, which would unload Mesa's driver and make its caches
        // look like leaks; a device opened here keeps the driver loaded.
        ASSERT_TRUE(test::open_headless_device(16, 16, 16.0f, 16.0f));
        std::ostringstream err;
        ASSERT_EQ(run_build({kShowcase, document_}, err), 0) << err.str();
    }
    // Mean brightness (0..255) of the frame rendered at `time`.
    double brightness(const std::string& time)
    {
        const std::string out = dir_.file("frames_" + time);
        RenderOptions options;
        options.document = document_;
        options.out = out;
        options.at = {time};
        std::ostringstream err;
        EXPECT_EQ(run_render(options, err), 0) << err.str();
        PngPicture frame;
        std::string error;
        EXPECT_TRUE(read_png_file(out + "/frame_000000.png", frame, error)) << error;
        double sum = 0;
        for (size_t i = 0; i < frame.pixels.size(); i += 4) sum += (frame.pixels[i] + frame.pixels[i + 1] + frame.pixels[i + 2]) / 3.0;
        return frame.pixels.empty() ? 0.0 : sum / double(frame.pixels.size() / 4);
    }

    test::TempDir dir_;
    std::string document_ = dir_.file("pavo3_3d_.dmo");
};

TEST_F(ShowcaseTest, BuildsAThirtyTwoSecondDemoOfImageEffects)
{
    ClassRegistryC registry;
    register_builtin_classes(registry);
    Document document(registry);
    ASSERT_EQ(document.load(document_), 0) << document.get_failure_report();
    const CompositionC& composition = document.get_composition();
    EXPECT_EQ(composition.get_width(), 400);
    EXPECT_EQ(composition.get_height(), 240);
    EXPECT_EQ(composition.get_length(), 16 * 4096);  // 16 bars at 120 beats per minute
    EXPECT_EQ(composition.get_marker_count(), 5);
    EXPECT_GE(composition.get_layer_count(), 5);

    const FileListC& files = document.get_file_list();
    ASSERT_GE(files.get_file_count(), 1);
    for (int i = 0; i < files.get_file_count(); ++i) {
        const auto* image = dynamic_cast<const PngImageC*>(files.get_file(i)->get_importable());
        ASSERT_NE(image, nullptr) << i;
        EXPECT_GE(image->get_picture_count(), 1) << image->get_file_name();
    }
    std::set<std::string> classes;
    for (int l = 0; l < composition.get_layer_count(); ++l)
        for (int e = 0; e < composition.get_layer(l)->get_effect_count(); ++e)
            classes.insert(composition.get_layer(l)->get_effect(e)->get_class_name());
    EXPECT_EQ(classes, std::set<std::string>{"Image"});
}

TEST_F(ShowcaseTest, FlashesOnTheDropsAndFadesToBlack)
{
    const double intro = brightness("3s");
    EXPECT_GT(brightness("4.02s"), intro + 60);  // the drop's flash
    EXPECT_GT(brightness("12.02s"), brightness("13s") + 40);
    EXPECT_LT(brightness("0.01s"), 8.0);  // fading in from black
    EXPECT_LT(brightness("31.98s"), 8.0);
    EXPECT_GT(brightness("22.6s"), 30.0);
}

}  // namespace
}  // namespace lumivera
