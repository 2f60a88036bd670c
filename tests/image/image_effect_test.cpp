/*
 * Checks the image effect without reading pixels: its parameter table and defaults, its class
 * registration, the geometry it computes while rendering, and how it saves, loads, restores and
 * copies. The parameter test walks an expected table in order, keeping one position counter per
 * group. The geometry fixture gives the effect a demo interface with an empty device context and
 * no time context, then reads corners, bounds and the transform after render(). The load fixture
 * writes a temporary document with one wrapper chunk, reopens it, enters that chunk and hands the
 * reader to the effect's load(). Load tests cover the current layout, an older nested layout and a
 * broken attribute chunk.
 */
#include "plugins/image/image_effect.h"

#include "core/class_registry.h"
#include "core/device_context.h"
#include "docfile/chunk_reader.h"
#include "docfile/chunk_writer.h"
#include "params/color_parameter.h"
#include "params/file_parameter.h"
#include "params/float_parameter.h"
#include "params/int_parameter.h"
#include "params/link_parameter.h"
#include "params/parameter.h"
#include "params/parameter_group.h"
#include "params/vector_parameter.h"
#include "plugins/image/png_image.h"
#include "support/temp_files.h"
#include "timeline/demo_interface.h"
#include "timeline/file_handle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace lumivera {
namespace {

// What each parameter of the effect must be.
struct ExpectedParameter {
    int group;
    const char* name;
    int type;
    uint32_t style;
    // Empty for file and link parameters, which value_of cannot read.
    std::vector<float> value;  // ints and floats: one value; vectors and colours: components
    // Equal min and max mean the parameter reports no clamped range.
    float min, max, increment;
    std::vector<const char*> labels;
};

std::vector<float> value_of(const ParameterC& p)
{
    // Tries each numeric type in turn. File and link parameters fall through to an empty list,
    // matching their empty expected values.
    if (auto* q = dynamic_cast<const IntParameterC*>(&p)) return {float(q->get_constant())};
    if (auto* q = dynamic_cast<const FloatParameterC*>(&p)) return {q->get_constant()};
    if (auto* q = dynamic_cast<const Vector2ParameterC*>(&p)) return {q->get_constant().x, q->get_constant().y};
    if (auto* q = dynamic_cast<const ColorParameterC*>(&p)) {
        const ColorC& c = q->get_constant();
        return {c.r, c.g, c.b, c.a};
    }
    return {};
}

TEST(ImageEffect, HasEveryParameterWithItsDefaults)
{
    using P = ParameterC;
    // Rows must follow each group's parameter order, because the loop below derives each index
    // from a per-group counter. The style values are compared exactly and are not interpreted
    // here.
    const std::vector<ExpectedParameter> expected_parameters = {
        {0, "Position", P::kVector2, 129, {0, 0}, 0, 0, 0.1f, {}},
        {0, "Pivot", P::kVector2, 769, {0, 0}, 0, 0, 0.1f, {}},
        {0, "Rotation", P::kFloat, 65, {0}, 0, 0, 1.0f, {}},
        {0, "Scale", P::kVector2, 33, {1, 1}, 0, 0, 0.01f, {}},
        {1, "Image", P::kFile, 8, {}, 0, 0, 1.0f, {}},
        {1, "Scale", P::kVector2, 33, {1, 1}, 0, 0, 0.01f, {}},
        {1, "Offset", P::kVector2, 1281, {0, 0}, 0, 0, 0.1f, {}},
        {1, "Wrap", P::kInt, 2, {0}, 0, 1, 1.0f, {"Clamp", "Repeat"}},
        {1, "Resample", P::kInt, 2, {0}, 0, 1, 1.0f, {"Bilinear", "Nearest"}},
        {1, "Color", P::kColor, 8192, {1, 1, 1, 1}, 0, 0, 1.0f / 256.0f, {}},
        {1, "Opacity", P::kFloat, 33, {1}, 0, 1, 0.01f, {}},
        {1, "Blend", P::kInt, 2, {0}, 0, 6, 1.0f, {"Normal", "Replace", "Add", "Mult", "Sub", "Lighten", "Darken"}},
        {1, "Mask", P::kLink, 2048, {}, 0, 0, 1.0f, {}},
        {1,
         "Band",
         P::kInt,
         2,
         {0},
         0,
         7,
         1.0f,
         {"Band 0", "Band 1", "Band 2", "Band 3", "Band 4", "Band 5", "Band 6", "Band 7"}},
        {1, "Band Amount", P::kFloat, 33, {0}, 0, 1, 0.01f, {}},
        {1, "Jitter Amount", P::kFloat, 1, {0}, 0, 0, 0.01f, {}},
        {1, "Jitter Amount (scale)", P::kFloat, 1, {0}, 0, 0, 0.01f, {}},
        {1, "Zoom speed", P::kFloat, 1, {0}, 0, 0, 0.01f, {}},
    };
    ImageEffectC effect;
    ASSERT_EQ(effect.get_parameter_group_count(), 2);
    EXPECT_EQ(effect.get_parameter_group(0)->get_name(), "Transform");
    EXPECT_EQ(effect.get_parameter_group(0)->get_id(), 0);
    EXPECT_EQ(effect.get_parameter_group(1)->get_name(), "Attributes");
    EXPECT_EQ(effect.get_parameter_group(1)->get_id(), 1);
    // Asking for a third group returns null rather than failing.
    EXPECT_EQ(effect.get_parameter_group(2), nullptr);
    EXPECT_EQ(effect.get_parameter_group(0)->get_parameter_count(), 4);
    // 4 + 14 matches the 18 table rows.
    EXPECT_EQ(effect.get_parameter_group(1)->get_parameter_count(), 14);

    int index[2] = {0, 0};
    for (const ExpectedParameter& expected : expected_parameters) {
        SCOPED_TRACE(expected.name);
        // Post-increment gives 0, 1, 2... within each group, and the parameter's id must equal
        // that position.
        const int position = index[expected.group]++;
        const ParameterC* p = effect.get_parameter_group(expected.group)->get_parameter(position);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->get_name(), expected.name);
        EXPECT_EQ(p->get_id(), position);
        EXPECT_EQ(p->get_type(), expected.type);
        EXPECT_EQ(p->get_style(), expected.style);
        EXPECT_EQ(value_of(*p), expected.value);
        EXPECT_FLOAT_EQ(p->get_increment(), expected.increment);
        // Range results are checked only for int, float and vector parameters. For example,
        // Opacity 0..1 must report clamped, and Position 0..0 must not.
        float min = -1, max = -1;
        const bool clamped = p->get_range(min, max);
        if (expected.type != P::kFile && expected.type != P::kLink && expected.type != P::kColor) {
            EXPECT_EQ(min, expected.min);
            EXPECT_EQ(max, expected.max);
            EXPECT_EQ(clamped, expected.min != expected.max);
        }
        // Every parameter except the link must carry a controller.
        if (expected.type != P::kLink) {
            EXPECT_TRUE(p->get_controller() != nullptr);
        }
        if (auto* choice = dynamic_cast<const IntParameterC*>(p)) {
            ASSERT_EQ(choice->get_label_count(), int(expected.labels.size()));
            for (int i = 0; i < choice->get_label_count(); ++i) {
                // Label keys run 0 to count - 1 in label order.
                EXPECT_EQ(choice->get_label_key(i), i);
                EXPECT_EQ(choice->get_label_text(i), expected.labels[size_t(i)]);
            }
        }
    }
    auto* image = dynamic_cast<FileParameterC*>(effect.get_parameter_group(1)->get_parameter(0));
    EXPECT_EQ(image->get_super_class_filter(), (ClassId{0, 0x02000001}));
    EXPECT_TRUE(image->get_class_filter().is_null());
    // Index 8 is Mask, counting Image, Scale, Offset, Wrap, Resample, Color, Opacity and Blend
    // before it.
    auto* mask = dynamic_cast<LinkParameterC*>(effect.get_parameter_group(1)->get_parameter(8));
    EXPECT_EQ(mask->get_super_class_filter(), (ClassId{0x3B1A58FD, 0x21334E1B}));

    // Default-parameter indices 1 to 4 map to Position, Rotation, the transform Scale and Pivot.
    // Index 5 gives null.
    EXPECT_EQ(effect.get_default_parameter(1)->get_name(), "Position");
    EXPECT_EQ(effect.get_default_parameter(2)->get_name(), "Rotation");
    EXPECT_EQ(effect.get_default_parameter(3), effect.get_parameter_group(0)->get_parameter(3));
    EXPECT_EQ(effect.get_default_parameter(4)->get_name(), "Pivot");
    EXPECT_EQ(effect.get_default_parameter(5), nullptr);
}

TEST(ImageEffect, IsRegisteredAsTheImageEffect)
{
    const ClassDescriptorC& d = ImageEffectC::descriptor();
    EXPECT_EQ(d.get_kind(), 1);
    EXPECT_EQ(d.get_class_id(), (ClassId{0, 0x64}));
    EXPECT_EQ(d.get_super_class_id(), (ClassId{0, 0x01000000}));
    EXPECT_STREQ(d.get_name(), "Image");
    EXPECT_STREQ(d.get_description(), "Image Effect");
    EXPECT_STREQ(d.get_help_file(), "res://ImageHelp.html");
    EXPECT_EQ(d.get_extension_count(), 0);
    EXPECT_EQ(d.get_required_device(0), (ClassId{0, 0x2710}));
    ClassRegistryC registry;
    registry.register_class(&d);
    // A fresh registry creates the effect by class id. ReleaseObject frees it through the object's
    // own release.
    std::unique_ptr<EffectC, ReleaseObject> effect(registry.create_as<EffectC>({0, 0x64}));
    ASSERT_TRUE(effect);
    EXPECT_STREQ(effect->get_class_name(), "Image");
    EXPECT_EQ(effect->notify_changed(), 0);
}

// Geometry needs no device: the matrix, corners and bounds are kept before drawing starts.
class ImageEffectGeometryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every byte is 200. Only the 256 x 128 size matters to the geometry.
        ASSERT_TRUE(picture_.add_picture(256, 128, 24, std::vector<uint8_t>(256 * 128 * 3, 200)));
        handle_.set_importable(&picture_);
        effect_.initialise(1, &demo_);
    }
    ParameterGroupC& transform() { return *effect_.get_parameter_group(0); }
    ParameterGroupC& attributes() { return *effect_.get_parameter_group(1); }
    template <typename P>
    P& parameter(ParameterGroupC& group, int index)
    {
        return *dynamic_cast<P*>(group.get_parameter(index));
    }
    void show_picture() { parameter<FileParameterC>(attributes(), ImageEffectC::kImage).set_file(0, &handle_); }

    PngImageC picture_;
    FileHandleC handle_;
    DeviceContextC devices_;
    // No time context is given. These tests read only geometry.
    DemoInterfaceC demo_{nullptr, nullptr, &devices_, nullptr};
    ImageEffectC effect_;
};

void expect_corners(const std::array<Vector2C, 4>& corners, const std::array<Vector2C, 4>& expected, float tolerance)
{
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(corners[i].x, expected[i].x, tolerance) << "corner " << i;
        EXPECT_NEAR(corners[i].y, expected[i].y, tolerance) << "corner " << i;
    }
}

TEST_F(ImageEffectGeometryTest, DefaultQuadHasThePictureSize)
{
    show_picture();
    effect_.render(0);
    // Corners run lower left, lower right, upper right, upper left. Zero tolerance demands exact
    // values.
    expect_corners(effect_.get_corners(), {Vector2C{-128, -64}, {128, -64}, {128, 64}, {-128, 64}}, 0.0f);
    BBox2C bounds;
    effect_.get_bounds(bounds);
    EXPECT_EQ(bounds, BBox2C({-128, -64}, {128, 64}));
}

TEST_F(ImageEffectGeometryTest, WithoutPictureTheQuadIsFiftyUnitsWide)
{
    parameter<Vector2ParameterC>(transform(), ImageEffectC::kPosition).set_value(0, {200, 120});
    effect_.render(0);
    // Without a picture the quad is 50 units square around the position.
    expect_corners(effect_.get_corners(), {Vector2C{175, 95}, {225, 95}, {225, 145}, {175, 145}}, 0.0f);
}

TEST_F(ImageEffectGeometryTest, PivotMovesThenRotationTurnsThenScaleThenPosition)
{
    show_picture();
    parameter<FloatParameterC>(transform(), ImageEffectC::kRotation).set_value(0, 90.0f);
    parameter<Vector2ParameterC>(transform(), ImageEffectC::kPivot).set_value(0, {10, 0});
    effect_.render(0);
    // (-128, -64) + pivot = (-118, -64), turned by 90 degrees: (64, -118).
    EXPECT_NEAR(effect_.get_corners()[0].x, 64.0f, 1e-4f);
    EXPECT_NEAR(effect_.get_corners()[0].y, -118.0f, 1e-4f);

    parameter<Vector2ParameterC>(transform(), ImageEffectC::kScale).set_value(0, {2, 0.5f});
    parameter<Vector2ParameterC>(transform(), ImageEffectC::kPosition).set_value(0, {100, 50});
    effect_.render(0);
    // Scale applies after rotation: 64 * 2 + 100 = 228, and -118 * 0.5 + 50 = -9.
    EXPECT_NEAR(effect_.get_corners()[0].x, 64.0f * 2 + 100, 1e-3f);
    EXPECT_NEAR(effect_.get_corners()[0].y, -118.0f * 0.5f + 50, 1e-3f);
    // The matrix includes the pivot shift: (-10, 0) plus the pivot is the origin, which rotation
    // and scale keep, and the position then moves it to (100, 50).
    Matrix2C m;
    effect_.get_transform(m);
    const Vector2C origin = Vector2C{-10, 0} * m;  // the pivot's opposite lands on the position
    EXPECT_NEAR(origin.x, 100.0f, 1e-3f);
    EXPECT_NEAR(origin.y, 50.0f, 1e-3f);
}

TEST_F(ImageEffectGeometryTest, HitTestFollowsTheQuadAsDrawn)
{
    show_picture();
    parameter<FloatParameterC>(transform(), ImageEffectC::kRotation).set_value(0, 45.0f);
    effect_.render(0);
    struct Case {
        Vector2C point;
        bool inside;
    };
    // Each point is turned back by 45 degrees into the 128 x 64 half-extents. (80, 80) becomes
    // about (113, 0), inside. (-100, 0) becomes about (-71, 71), outside since 71 > 64. (120, -20)
    // becomes about (71, -99), outside.
    for (const Case& c : {Case{{0, 0}, true}, Case{{80, 80}, true}, Case{{120, -20}, false}, Case{{-100, 0}, false},
                          Case{{-60, -20}, true}, Case{{0, 140}, false}, Case{{-140, 0}, false}}) {
        EXPECT_EQ(effect_.hit_test(c.point), c.inside) << c.point.x << ", " << c.point.y;
    }
}

TEST_F(ImageEffectGeometryTest, NothingHappensWithoutADemoInterface)
{
    ImageEffectC lonely;
    lonely.render(0);
    // An effect never initialised keeps value-initialised corners after render.
    expect_corners(lonely.get_corners(), {}, 0.0f);
}

TEST_F(ImageEffectGeometryTest, JitterMovesWithinItsAmountAndOnlyGrowsTheScale)
{
    show_picture();
    parameter<FloatParameterC>(attributes(), ImageEffectC::kJitter).set_value(0, 10.0f);
    parameter<FloatParameterC>(attributes(), ImageEffectC::kScaleJitter).set_value(0, 50.0f);
    ImageEffectC twin;
    // The twin copies the jitter settings, then is initialised with the same demo interface.
    twin.copy(&effect_);
    twin.initialise(1, &demo_);
    bool moved = false;
    // Frames 0..49. moved requires at least one frame whose centre leaves x = 0.
    for (int frame = 0; frame < 50; ++frame) {
        effect_.render(frame);
        twin.render(frame);
        BBox2C bounds;
        effect_.get_bounds(bounds);
        // Centre within +-5 units, sides between 1 and 1.5 times the picture's.
        const float cx = (bounds.min.x + bounds.max.x) * 0.5f;
        const float cy = (bounds.min.y + bounds.max.y) * 0.5f;
        EXPECT_LE(std::fabs(cx), 5.0f);
        EXPECT_LE(std::fabs(cy), 5.0f);
        const float width = bounds.max.x - bounds.min.x;
        EXPECT_GE(width, 256.0f);
        EXPECT_LE(width, 256.0f * 1.5f + 0.01f);
        moved = moved || cx != 0.0f;
        // Each effect draws its own sequence, the same for equal effects.
        EXPECT_EQ(effect_.get_corners()[0], twin.get_corners()[0]);
    }
    EXPECT_TRUE(moved);
}

// Documents: the current layout and the older one.
class ImageEffectLoadTest : public ::testing::Test {
protected:
    std::string write(const std::function<void(ChunkWriterC&)>& fill)
    {
        // Each test gets a fresh path inside its own temporary directory.
        const std::string path = dir_.file("effect.dmo");
        ChunkWriterC writer;
        EXPECT_EQ(writer.open(path.c_str(), kDocumentMagic), kOk);
        writer.begin_chunk(0x4444, 1);  // stands for the effect's chunk in its layer
        fill(writer);
        writer.end_chunk();
        EXPECT_EQ(writer.close(), kOk);
        return path;
    }
    int load(const std::string& path, ImageEffectC& effect)
    {
        // The reader is a member so it outlives load().
        reader_ = std::make_unique<ChunkReaderC>();
        EXPECT_EQ(reader_->open(path.c_str(), kDocumentMagic), kOk);
        // Enters the wrapper chunk, so the effect reads its own chunks as children.
        EXPECT_EQ(reader_->open_chunk(), kOk);
        return effect.load(*reader_);
    }

    test::TempDir dir_;
    std::unique_ptr<ChunkReaderC> reader_;
};

template <typename P>
P& parameter_of(ImageEffectC& effect, int group, int index)
{
    return *dynamic_cast<P*>(effect.get_parameter_group(group)->get_parameter(index));
}

TEST_F(ImageEffectLoadTest, SavesAndLoadsBothGroups)
{
    ImageEffectC saved;
    saved.set_name("logo");
    auto& position = parameter_of<Vector2ParameterC>(saved, 0, ImageEffectC::kPosition);
    // Two keys, at 0 and 2048, make Position animated. The check at 1024 compares against the
    // saved effect rather than a fixed number, so interpolation rules need not be known.
    position.add_param_flags(ParamFlags::kAnimated);
    position.set_value(0, {10, 20});
    position.set_value(2048, {30, 40});
    parameter_of<IntParameterC>(saved, 1, ImageEffectC::kWrap).set_value(0, 1);
    parameter_of<FloatParameterC>(saved, 1, ImageEffectC::kZoomSpeed).set_value(0, 2.5f);
    const std::string path = write([&](ChunkWriterC& w) { EXPECT_EQ(saved.save(w), kOk); });

    ImageEffectC loaded;
    // kEnd means the reader ran out of chunks without error.
    EXPECT_EQ(load(path, loaded), kEnd);
    EXPECT_STREQ(loaded.get_name(), "logo");
    Vector2C at;
    parameter_of<Vector2ParameterC>(loaded, 0, ImageEffectC::kPosition).get_value(1024, at);
    Vector2C expected;
    position.get_value(1024, expected);
    EXPECT_EQ(at, expected);
    int32_t wrap = 0;
    parameter_of<IntParameterC>(loaded, 1, ImageEffectC::kWrap).get_value(0, wrap);
    EXPECT_EQ(wrap, 1);
    EXPECT_EQ(parameter_of<FloatParameterC>(loaded, 1, ImageEffectC::kZoomSpeed).get_constant(), 2.5f);
}

TEST_F(ImageEffectLoadTest, ReadsTheOlderLayout)
{
    // Parameters as the older layout held them: each one's own chunks under a fixed chunk id.
    ImageEffectC donor;
    donor.set_name("old");
    parameter_of<Vector2ParameterC>(donor, 0, ImageEffectC::kPosition).set_value(0, {5, 6});
    parameter_of<FloatParameterC>(donor, 0, ImageEffectC::kRotation).set_value(0, 30.0f);
    parameter_of<IntParameterC>(donor, 1, ImageEffectC::kBlend).set_value(0, 3);
    parameter_of<IntParameterC>(donor, 1, ImageEffectC::kResample).set_value(0, 1);
    ColorC red(1, 0, 0);
    parameter_of<ColorParameterC>(donor, 1, ImageEffectC::kColor).set_value(0, red);
    parameter_of<FloatParameterC>(donor, 1, ImageEffectC::kOpacity).set_value(0, 0.25f);
    // Wraps a body in a version-1 chunk with the given id.
    auto nested = [](ChunkWriterC& w, uint32_t id, const std::function<void()>& body) {
        w.begin_chunk(id, 1);
        body();
        w.end_chunk();
    };
    const std::string path = write([&](ChunkWriterC& w) {
        // The qualified call writes only the base class data, which carries the name.
        nested(w, 0x1000, [&] { donor.EffectC::save(w); });
        nested(w, 0x3000, [&] {
            nested(w, 0x1000, [&] {
                w.write_string("Old Transform");
                w.write_value(uint32_t{0x41});
            });
            // Under 0x3000 the transform group holds name and flags in 0x1000, Position in 0x2000
            // and Rotation (index 2) in 0x4000.
            nested(w, 0x2000, [&] { donor.get_parameter_group(0)->get_parameter(0)->save(w); });
            nested(w, 0x4000, [&] { donor.get_parameter_group(0)->get_parameter(2)->save(w); });
        });
        nested(w, 0x4000, [&] {
            // Under 0x4000 the attributes hold Blend in 0x3000, Resample in 0x4000 and Color in
            // 0x7000.
            nested(w, 0x3000, [&] { donor.get_parameter_group(1)->get_parameter(ImageEffectC::kBlend)->save(w); });
            nested(w, 0x4000, [&] { donor.get_parameter_group(1)->get_parameter(ImageEffectC::kResample)->save(w); });
            nested(w, 0x7000, [&] { donor.get_parameter_group(1)->get_parameter(ImageEffectC::kColor)->save(w); });
            // Skipped: the older layout kept other data here.
            nested(w, 0x6000, [&] { donor.get_parameter_group(1)->get_parameter(ImageEffectC::kOpacity)->save(w); });
        });
    });
    ImageEffectC loaded;
    EXPECT_EQ(load(path, loaded), kEnd);
    EXPECT_STREQ(loaded.get_name(), "old");
    EXPECT_EQ(loaded.get_parameter_group(0)->get_name(), "Old Transform");
    // The older layout's name and flags replace the group's own.
    EXPECT_EQ(loaded.get_parameter_group(0)->get_group_flags(), 0x41u);
    EXPECT_EQ(parameter_of<Vector2ParameterC>(loaded, 0, ImageEffectC::kPosition).get_constant(), (Vector2C{5, 6}));
    EXPECT_EQ(parameter_of<FloatParameterC>(loaded, 0, ImageEffectC::kRotation).get_constant(), 30.0f);
    EXPECT_EQ(parameter_of<IntParameterC>(loaded, 1, ImageEffectC::kBlend).get_constant(), 3);
    EXPECT_EQ(parameter_of<IntParameterC>(loaded, 1, ImageEffectC::kResample).get_constant(), 1);
    EXPECT_EQ(parameter_of<ColorParameterC>(loaded, 1, ImageEffectC::kColor).get_constant(), red);
    // Opacity keeps its default of 1, not the donor's 0.25.
    EXPECT_EQ(parameter_of<FloatParameterC>(loaded, 1, ImageEffectC::kOpacity).get_constant(), 1.0f);
}

TEST_F(ImageEffectLoadTest, AnAttributeErrorEndsTheLoad)
{
    const std::string path = write([&](ChunkWriterC& w) {
        w.begin_chunk(0x4000, 1);
        // The inner value chunk is marked version 2 and holds a single int.
        w.begin_chunk(0x3000, 1);  // "Blend" whose value chunk is cut short
        w.begin_chunk(0x2000, 2);
        w.write_value(int32_t{1});
        w.end_chunk();
        w.end_chunk();
        w.end_chunk();
        // A following chunk gives the reader more to read, so the result cannot be kEnd merely
        // because the data ran out.
        w.begin_chunk(0x10, 1);
        w.end_chunk();
    });
    ImageEffectC loaded;
    const int r = load(path, loaded);
    // Only requires an error result that is neither kOk nor kEnd.
    EXPECT_NE(r, kOk);
    EXPECT_NE(r, kEnd);
}

TEST_F(ImageEffectLoadTest, RestoreCopiesShareTheGroups)
{
    ImageEffectC effect;
    EditableObjectC* copy = effect.make_restore_copy();
    ASSERT_NE(copy, nullptr);
    // make_restore_copy returns the base type, and the cast relies on it being an ImageEffectC.
    auto* image_copy = static_cast<ImageEffectC*>(copy);
    // The copy shares the group pointers rather than duplicating them.
    EXPECT_EQ(image_copy->get_parameter_group(0), effect.get_parameter_group(0));
    EXPECT_EQ(image_copy->get_parameter_group(1), effect.get_parameter_group(1));
    effect.restore(copy);
    copy->release();
    // Still usable: the copy released none of them.
    EXPECT_EQ(effect.get_parameter_group(1)->get_parameter_count(), 14);

    ImageEffectC deep;
    parameter_of<FloatParameterC>(effect, 1, ImageEffectC::kOpacity).set_value(0, 0.5f);
    // copy() duplicates the groups and carries the 0.5 opacity into the new ones.
    deep.copy(&effect);
    EXPECT_NE(deep.get_parameter_group(1), effect.get_parameter_group(1));
    EXPECT_EQ(parameter_of<FloatParameterC>(deep, 1, ImageEffectC::kOpacity).get_constant(), 0.5f);
}

}  // namespace
}  // namespace lumivera
