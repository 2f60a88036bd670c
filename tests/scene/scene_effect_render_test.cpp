#include "plugins/scene/nested_render.h"
#include "scene/nested_stage.h"

#include <gtest/gtest.h>

namespace lumivera {
namespace {

using namespace test;

// A 400 x 240 nested composition with a yellow background that is never cleared, a red square in
// its middle and a green marker in its top left corner, drawn by a scene effect at half size in
// the middle of the window: the nested picture covers (100, 60)-(300, 180).
class SceneEffectRenderTest : public NestedStage {
protected:
    void SetUp() override
    {
        NestedStage::SetUp();
        SceneC& scene = make_scene(scene_file_);
        CompositionC& nested = *scene.get_composition();
        nested.set_background_colour(1.0f, 1.0f, 0.0f, 1.0f);
        LayerC& layer = add_layer(nested);
        add_square(layer, {200, 120}, 100, kRed);
        add_square(layer, {25, 215}, 50, kGreen);
        scene.initialise(1, &demo_);
        LayerC& outer_layer = add_layer(outer_);
        effect_ = &add_scene_effect(outer_layer, scene_file_, {200, 120}, {0.5f, 0.5f});
        outer_.initialise_effects(1, &demo_);
    }

    Pixels draw(int32_t time)
    {
        return frame([&] { effect_->render(time); });
    }

    FileHandleC scene_file_;
    CompositionC outer_;
    SceneEffectC* effect_ = nullptr;
};

TEST_P(SceneEffectRenderTest, FitsTheNestedLayoutIntoTheEffectRectangle)
{
    const Pixels pixels = draw(0);
    EXPECT_EQ(pixels.rgb(200, 120), kRed);
    // The marker's centre (25, 215) lands at (100 + 12.5, 60 + 107.5).
    EXPECT_EQ(pixels.rgb(112, 167), kGreen);
    EXPECT_EQ(pixels.rgb(106, 174), kGreen);
    EXPECT_EQ(pixels.rgb(125, 167), kBlack) << "the marker is 25 pixels wide";
    // Inside the rectangle where nothing is drawn, the nested background is not cleared.
    EXPECT_EQ(pixels.rgb(275, 85), kBlack);
    // Outside the rectangle the window's frame is untouched.
    for (auto [x, y] : {std::pair{50, 50}, {350, 200}, {95, 170}, {200, 185}}) EXPECT_EQ(pixels.rgb(x, y), kBlack);

    const std::array<Vector2C, 4>& corners = effect_->get_corners();
    EXPECT_EQ(corners[0], (Vector2C{100, 60}));
    EXPECT_EQ(corners[2], (Vector2C{300, 180}));
    EXPECT_TRUE(effect_->hit_test({110, 70}));
    EXPECT_FALSE(effect_->hit_test({90, 70}));
    // The window's viewport is given back as it was.
    EXPECT_EQ(device_->get_gl_viewport()->get_layout(), BBox2C({0, 0}, {400, 240}));
    EXPECT_EQ(device_->get_gl_viewport()->get_visible_rect(), BBox2C({0, 0}, {400, 240}));
}

TEST_P(SceneEffectRenderTest, NestedTimeWrapsAroundTheNestedLength)
{
    // A blue square over the red one, drawn only in the first half of the nested length (1000).
    // The length itself and its multiples are the start of the next loop.
    LayerC& layer = *dynamic_cast<SceneC*>(scene_file_.get_importable())->get_composition()->get_layer(0);
    add_square(layer, {200, 120}, 100, kBlue, 0, 500).initialise(1, &demo_);
    const struct {
        int32_t time;
        Rgb centre;
    } cases[] = {{200, kBlue}, {700, kRed}, {1200, kBlue}, {1700, kRed},  {-300, kRed},  {-800, kBlue},
                 {-1, kRed},   {999, kRed}, {1000, kBlue}, {2000, kBlue}, {-1000, kBlue}};
    for (const auto& c : cases) EXPECT_EQ(draw(c.time).rgb(200, 120), c.centre) << "time " << c.time;
}

TEST(NestedTime, WrapsIntoTheNestedLengthWithTheLengthItselfAtTheStart)
{
    const struct {
        int32_t time, length, wrapped;
    } cases[] = {{-1, 1000, 999},
                 {2500, 1000, 500},
                 {999, 1000, 999},
                 {1000, 1000, 0},
                 {2000, 1000, 0},
                 {-1000, 1000, 0},
                 {0, 1000, 0},
                 {INT32_MIN, 1, 0},
                 {INT32_MAX, 7, int32_t(INT32_MAX % 7)},
                 {INT32_MAX, INT32_MAX, 0},
                 {INT32_MIN, INT32_MAX, INT32_MAX - 1}};
    for (const auto& c : cases) EXPECT_EQ(wrap_nested_time(c.time, c.length), c.wrapped) << c.time;
    EXPECT_EQ(wrap_nested_time(5, 0), std::nullopt);
    EXPECT_EQ(wrap_nested_time(5, -10), std::nullopt);
}

TEST_P(SceneEffectRenderTest, DrawsNothingForAnEmptyLengthAFlatRectangleOrNoScene)
{
    CompositionC& nested = *dynamic_cast<SceneC*>(scene_file_.get_importable())->get_composition();
    nested.set_length(0);
    EXPECT_EQ(draw(0).rgb(200, 120), kBlack);
    nested.set_length(-5);
    EXPECT_EQ(draw(0).rgb(200, 120), kBlack);
    nested.set_length(1000);

    parameter<Vector2ParameterC>(*effect_, 0, SceneEffectC::kScale).set_value(0, {0.5f, 0.0f});
    EXPECT_EQ(draw(0).rgb(200, 120), kBlack);

    // Without a scene: a 50 x 50 square scaled by the transform, and nothing drawn.
    parameter<Vector2ParameterC>(*effect_, 0, SceneEffectC::kScale).set_value(0, {2.0f, 2.0f});
    effect_->set_main_file(nullptr, 0);
    EXPECT_EQ(draw(0).rgb(200, 120), kBlack);
    EXPECT_EQ(effect_->get_corners()[0], (Vector2C{150, 70}));
    EXPECT_EQ(effect_->get_corners()[2], (Vector2C{250, 170}));
}

TEST_P(SceneEffectRenderTest, ASceneContainingItselfEndsQuietly)
{
    // The nested composition shows itself at half size in its own middle, and again in a corner.
    CompositionC& nested = *dynamic_cast<SceneC*>(scene_file_.get_importable())->get_composition();
    LayerC& loop = add_layer(nested);
    add_scene_effect(loop, scene_file_, {200, 120}, {0.5f, 0.5f}).initialise(1, &demo_);
    add_scene_effect(loop, scene_file_, {300, 60}, {0.25f, 0.25f}).initialise(1, &demo_);
    const Pixels pixels = draw(0);
    EXPECT_EQ(NestedRenderLevel::current_depth(), 0);
    // The outermost level's own marker is still drawn, and the levels nest towards the middle.
    EXPECT_EQ(pixels.rgb(106, 174), kGreen);
    EXPECT_NE(pixels.rgb(200, 120), kBlack);
    EXPECT_EQ(pixels.rgb(50, 50), kBlack);
    EXPECT_EQ(device_->get_gl_viewport()->get_layout(), BBox2C({0, 0}, {400, 240}));
}

INSTANTIATE_TEST_SUITE_P(Renderers, SceneEffectRenderTest, test::kRenderers, test::renderer_name_of);

}  // namespace
}  // namespace lumivera
