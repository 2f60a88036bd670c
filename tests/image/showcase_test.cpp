#include "plugins/builtin_classes.h"
#include "cli/build.h"
#include "cli/render.h"
#include "core/class_ids.h"
#include "core/class_registry.h"
#include "platform/png_file.h"
#include "support/headless_gl.h"
#include "support/temp_files.h"
#include "timeline/composition.h"
#include "timeline/document.h"
#include "timeline/effect.h"
#include "timeline/file_handle.h"
#include "timeline/file_list.h"
#include "timeline/importable.h"
#include "timeline/layer.h"
#include "support/test_data.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace lumivera {
namespace {

const std::string kShowcase = test::kShowcaseDir + "/showcase.json";

// Paths in a description are relative to it: a copy written elsewhere needs them absolute.
void make_paths_absolute(nlohmann::json& value)
{
    if (value.is_object()) {
        for (auto& [key, item] : value.items()) {
            if (key == "path" && item.is_string())
                item = test::kShowcaseDir + "/" + item.get<std::string>();
            else
                make_paths_absolute(item);
        }
    } else if (value.is_array()) {
        for (auto& item : value) make_paths_absolute(item);
    }
}

class ShowcaseTest : public test::RendererTest {
protected:
    void SetUp() override
    {
        // Rendering closes its device, which would unload Mesa's driver and make its caches
        // look like leaks; a device opened here keeps the driver loaded.
        ASSERT_TRUE(open_device(16, 16, 16.0f, 16.0f));
    }

    // The frames of `document` at `times`, top row first, from one render: the soundtrack is
    // analysed once for all of them.
    std::vector<PngPicture> frames(const std::string& document, const std::vector<std::string>& times)
    {
        const std::string out = dir_.file("frames_" + std::to_string(renders_++));
        RenderOptions options;
        options.document = document;
        options.out = out;
        options.music = test::kShowcaseMusic;
        options.at = times;
        options.renderer = std::string(test::choice_name(renderer()));
        std::ostringstream err;
        EXPECT_EQ(run_render(options, err), 0) << err.str();
        std::vector<PngPicture> pictures(times.size());
        for (size_t i = 0; i < times.size(); ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "/frame_%06zu.png", i);
            std::string error;
            EXPECT_TRUE(read_png_file(out + name, pictures[i], error)) << times[i] << ": " << error;
        }
        return pictures;
    }

    // The showcase built without the layer named `layer`.
    std::string without_layer(const std::string& layer)
    {
        nlohmann::json description = nlohmann::json::parse(std::ifstream(kShowcase));
        make_paths_absolute(description);
        auto& layers = description["composition"]["layers"];
        const auto size = layers.size();
        for (auto it = layers.begin(); it != layers.end(); ++it)
            if ((*it)["name"] == layer) {
                layers.erase(it);
                break;
            }
        EXPECT_EQ(layers.size(), size - 1) << layer;
        const std::string json = dir_.file("without_" + layer + ".json");
        const std::string document = dir_.file("without_" + layer + ".dmo");
        std::ofstream(json) << description.dump();
        std::ostringstream err;
        EXPECT_EQ(run_build({json, document}, err), 0) << err.str();
        return document;
    }

    test::TempDir dir_;
    // The showcase as the build made it.
    const std::string document_ = LUMIVERA_SHOWCASE_DOCUMENT;
    int renders_ = 0;
};

// Mean brightness (0..255) of a frame.
double brightness(const PngPicture& picture)
{
    double sum = 0;
    for (size_t i = 0; i < picture.pixels.size(); i += 4)
        sum += (picture.pixels[i] + picture.pixels[i + 1] + picture.pixels[i + 2]) / 3.0;
    return picture.pixels.empty() ? 0.0 : sum / double(picture.pixels.size() / 4);
}

// Mean difference per channel (0..255) of two frames of one size.
double difference(const PngPicture& a, const PngPicture& b)
{
    if (a.pixels.size() != b.pixels.size() || a.pixels.empty()) return -1.0;
    double sum = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) sum += std::abs(int(a.pixels[i]) - int(b.pixels[i]));
    return sum / double(a.pixels.size());
}

TEST_P(ShowcaseTest, BuildsAOneMinuteDemoThatUsesEveryPlugIn)
{
    ClassRegistryC registry;
    register_all_classes(registry);
    Document document(registry);
    ASSERT_EQ(document.load(document_), 0) << document.get_failure_report();
    const CompositionC& composition = document.get_composition();
    EXPECT_EQ(composition.get_width(), 400);
    EXPECT_EQ(composition.get_height(), 240);
    EXPECT_EQ(composition.get_length(), 32 * 4096);  // 32 bars at 120 beats per minute
    EXPECT_EQ(composition.get_marker_count(), 8);

    std::vector<ClassId> files;
    const FileListC& list = document.get_file_list();
    for (int i = 0; i < list.get_file_count(); ++i)
        if (const ImportableC* importable = list.get_file(i)->get_importable())
            files.push_back(importable->get_class_id());
    for (ClassId id : {class_ids::kPngImage, class_ids::kAseImporter, class_ids::kSplineImporter, class_ids::kScene,
                       class_ids::kSceneToImage})
        EXPECT_NE(std::find(files.begin(), files.end(), id), files.end())
            << std::hex << id.first() << " " << id.second();

    std::set<std::string> effects;
    for (int l = 0; l < composition.get_layer_count(); ++l)
        for (int e = 0; e < composition.get_layer(l)->get_effect_count(); ++e)
            effects.insert(composition.get_layer(l)->get_effect(e)->get_class_name());
    EXPECT_EQ(effects, (std::set<std::string>{"Image", "Simple Engine", "Simple Spline", "Scene Effect"}));
}

TEST_P(ShowcaseTest, FlashesOnTheDropsAndFadesToBlack)
{
    const std::vector<std::string> times{"3s", "4.02s", "12.02s", "13s", "0.01s", "63.98s", "22.6s"};
    std::vector<double> level;
    for (const PngPicture& picture : frames(document_, times)) level.push_back(brightness(picture));
    ASSERT_EQ(level.size(), times.size());
    EXPECT_GT(level[1], level[0] + 60);  // the drop's flash
    EXPECT_GT(level[2], level[3] + 40);
    EXPECT_LT(level[4], 8.0);  // fading in from black
    EXPECT_LT(level[5], 8.0);
    EXPECT_GT(level[6], 30.0);
}

// Each part's plug-in draws there: the frame changes when its layer is left out, and differs
// from the background and from the frames of the parts before and after.
TEST_P(ShowcaseTest, EachPartShowsItsPlugIn)
{
    struct Part {
        const char* time;
        const char* layer;  // the layer of the plug-in the part shows
    };
    const Part parts[] = {
        {"8s", "Logo"},       // drop: image effects
        {"34s", "Flight"},    // the 3D scene
        {"36.1s", "Pulse"},   // sparks on a kick, following the soundtrack
        {"44s", "Ribbon"},    // the spline
        {"53.5s", "Nested"},  // the nested composition, twice rendered to a picture
        {"58s", "Titles"},    // outro
    };
    std::vector<std::string> times;
    for (const Part& part : parts) times.push_back(part.time);
    const std::vector<PngPicture> whole = frames(document_, times);
    for (size_t i = 0; i < std::size(parts); ++i) {
        const Part& part = parts[i];
        SCOPED_TRACE(part.layer);
        const PngPicture& picture = whole[i];
        EXPECT_GT(difference(picture, frames(without_layer(part.layer), {part.time})[0]), 1.0);
        // Far from the plain background colour.
        const int background[4] = {5, 3, 13, 255};
        double spread = 0;
        for (size_t i = 0; i < picture.pixels.size(); ++i)
            spread += std::abs(int(picture.pixels[i]) - background[i % 4]);
        EXPECT_GT(spread / double(picture.pixels.size()), 8.0);
    }
    for (size_t i = 1; i < whole.size(); ++i) EXPECT_GT(difference(whole[i - 1], whole[i]), 8.0) << parts[i].layer;
}

INSTANTIATE_TEST_SUITE_P(Renderers, ShowcaseTest, test::kRenderers, test::renderer_name_of);

}  // namespace
}  // namespace lumivera
