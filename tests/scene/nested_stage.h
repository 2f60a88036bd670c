#pragma once

// A headless 400 x 240 device (one layout unit a pixel) with the objects nested compositions
// need, and builders for compositions of flat image-effect squares.

#include "core/device_context.h"
#include "params/color_parameter.h"
#include "params/file_parameter.h"
#include "params/parameter_group.h"
#include "params/vector_parameter.h"
#include "plugins/image/image_effect.h"
#include "plugins/scene/scene.h"
#include "plugins/scene/scene_effect.h"
#include "support/headless_gl.h"
#include "timeline/composition.h"
#include "timeline/demo_interface.h"
#include "timeline/file_handle.h"
#include "timeline/layer.h"
#include "timeline/time_context.h"
#include "timeline/time_segment_list.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace lumivera::test {

using Rgb = std::array<uint8_t, 3>;
inline constexpr Rgb kBlack{0, 0, 0};
inline constexpr Rgb kWhite{255, 255, 255};
inline constexpr Rgb kRed{255, 0, 0};
inline constexpr Rgb kGreen{0, 255, 0};
inline constexpr Rgb kBlue{0, 0, 255};
inline constexpr Rgb kYellow{255, 255, 0};

inline ColorC colour_of(const Rgb& rgb)
{
    return ColorC(float(rgb[0]) / 255.0f, float(rgb[1]) / 255.0f, float(rgb[2]) / 255.0f);
}

template <typename P>
P& parameter(EffectC& effect, int group, int index)
{
    return dynamic_cast<P&>(*effect.get_parameter_group(group)->get_parameter(index));
}

// A layer active from `from` to `to` (ticks).
inline LayerC& add_layer(CompositionC& composition, int32_t from = 0, int32_t to = 1 << 30)
{
    auto* layer = new LayerC();
    layer->get_time_segments()->add_key(from);
    layer->get_time_segments()->add_key(to);
    composition.add_layer(layer);
    return *layer;
}

// An effect drawn from `from` to `to` in its layer's time.
template <typename E>
E& add_effect(LayerC& layer, int32_t from = 0, int32_t to = 1 << 30)
{
    auto* effect = new E();
    effect->get_time_segments()->add_key(from);
    effect->get_time_segments()->add_key(to);
    layer.add_effect(effect);
    return *effect;
}

// A flat square of `colour`, centred at `centre`, `side` layout units wide.
inline ImageEffectC& add_square(LayerC& layer, Vector2C centre, float side, const Rgb& colour, int32_t from = 0,
                                int32_t to = 1 << 30)
{
    auto& square = add_effect<ImageEffectC>(layer, from, to);
    parameter<Vector2ParameterC>(square, 0, ImageEffectC::kPosition).set_value(0, centre);
    parameter<Vector2ParameterC>(square, 0, ImageEffectC::kScale).set_value(0, {side / 50.0f, side / 50.0f});
    parameter<ColorParameterC>(square, 1, ImageEffectC::kColor).set_value(0, colour_of(colour));
    return square;
}

// A scene effect showing `scene`, centred at `centre` with `scale`.
inline SceneEffectC& add_scene_effect(LayerC& layer, FileHandleC& scene, Vector2C centre, Vector2C scale)
{
    auto& effect = add_effect<SceneEffectC>(layer);
    parameter<Vector2ParameterC>(effect, 0, SceneEffectC::kPosition).set_value(0, centre);
    parameter<Vector2ParameterC>(effect, 0, SceneEffectC::kScale).set_value(0, scale);
    effect.set_main_file(&scene, 0);
    return effect;
}

// Parameterised by the renderer its device draws with.
class NestedStage : public RendererTest {
protected:
    void SetUp() override
    {
        DevicePtr device = open_device(400, 240, 400.0f, 240.0f);
        ASSERT_TRUE(device);
        device_ = device.get();
        devices_.add(device.release());
    }

    // A scene of width x height, `length` ticks long, in a file handle of its own.
    SceneC& make_scene(FileHandleC& handle, int32_t width = 400, int32_t height = 240, int32_t length = 1000)
    {
        auto* scene = new SceneC();
        scene->get_composition()->set_size(width, height);
        scene->get_composition()->set_length(length);
        handle.set_importable(scene);
        scenes_.emplace_back(scene);
        return *scene;
    }

    // The frame as the application starts it, black, with `draw` in the middle.
    template <typename Draw>
    Pixels frame(Draw&& draw)
    {
        return draw_one_frame(*device_, kClearEverything, ColorC(0.0f, 0.0f, 0.0f), draw);
    }

    DeviceContextC devices_;
    GlDeviceDriver* device_ = nullptr;
    TimeContextC time_{120, 4, 2};
    DemoInterfaceC demo_{nullptr, nullptr, &devices_, &time_};
    std::vector<std::unique_ptr<SceneC, ReleaseObject>> scenes_;
};

}  // namespace lumivera::test
