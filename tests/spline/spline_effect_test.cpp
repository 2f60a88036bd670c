/*
 * Checks that SplineEffectC's stripe count and field of view, set in parameter group 1, are saved
 * inside an entry chunk and come back through load into a fresh effect.
 */
#include "core/result.h"
#include "docfile/chunk_reader.h"
#include "docfile/chunk_writer.h"
#include "params/float_parameter.h"
#include "params/int_parameter.h"
#include "params/parameter_group.h"
#include "plugins/spline/spline_effect.h"
#include "support/chunk_files.h"

#include <gtest/gtest.h>

#include <string>

namespace lumivera {
namespace {

TEST(SplineEffect, SavedParametersLoadBack)
{
    SplineEffectC saved;
    auto* stripes = dynamic_cast<IntParameterC*>(saved.get_parameter_group(1)->get_parameter(SplineEffectC::kStripes));
    auto* fov = dynamic_cast<FloatParameterC*>(saved.get_parameter_group(1)->get_parameter(SplineEffectC::kFov));
    // Both parameters must have the expected types, or the casts give null.
    ASSERT_TRUE(stripes && fov);
    stripes->set_value(0, 2);
    fov->set_value(0, 45.0f);
    test::ChunkFile file;
    // The save goes inside a version 1 entry chunk, which read opens again for load.
    file.write(test::kEntryChunk, 1, [&](ChunkWriterC& w) { saved.save(w); });

    SplineEffectC loaded;
    EXPECT_EQ(file.read([&](ChunkReaderC& reader) { return loaded.load(reader); }), kEnd);
    int32_t n = 0;
    float degrees = 0.0f;
    dynamic_cast<IntParameterC*>(loaded.get_parameter_group(1)->get_parameter(SplineEffectC::kStripes))
        ->get_value(0, n);
    dynamic_cast<FloatParameterC*>(loaded.get_parameter_group(1)->get_parameter(SplineEffectC::kFov))
        ->get_value(0, degrees);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(degrees, 45.0f);
}

}  // namespace
}  // namespace lumivera
