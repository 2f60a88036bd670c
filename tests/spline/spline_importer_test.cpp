/*
 * Tests the spline text format and SplineImporterC. It covers how a knot line is parsed with its
 * axes swapped, that formatted knots import back bit for bit, how text files are imported and
 * appended, that saved knots load back replacing what was there, and how knot chunks with
 * impossible counts or unknown versions are handled. Files are written to a temporary directory
 * before import.
 */
#include "core/result.h"
#include "docfile/chunk_reader.h"
#include "docfile/chunk_writer.h"
#include "plugins/spline/spline_importer.h"
#include "plugins/spline/spline_text.h"
#include "support/chunk_files.h"
#include "support/temp_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace lumivera {
namespace {

void write_text(const std::string& path, const std::string& text)
{
    // The stream is a temporary destroyed at the end of the statement, so the text is flushed and
    // closed before any import reads it.
    std::ofstream(path) << text;
}

TEST(SplineText, KnotLinesSwapTheFileAxes)
{
    struct Case {
        const char* line;
        bool is_knot;
    };
    // A file vector [x, y, z] becomes (x, z, -y), so [1, 2, 3] gives {1, 3, -2}, and the vertex
    // and both vectors change alike. A trailing type is optional and 3e0 is read as a number. A
    // vector of two values or a knot number that is not a number makes no knot.
    const Case cases[] = {
        {"knot: 0 vert: [1,2,3] invec: [4,5,6] outvec: [7,8,9] type: bezier", true},
        {"knot: 7 vert: [1.0,2.0,3e0] invec: [4,5,6] outvec: [7,8,9]", true},
        {"closed: yes", false},
        {"", false},
        {"knot: 0 vert: [1,2,3] invec: [4,5,6] outvec: [7,8]", false},
        {"knot: x vert: [1,2,3] invec: [4,5,6] outvec: [7,8,9]", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const auto knot = parse_spline_knot_line(c.line);
        ASSERT_EQ(knot.has_value(), c.is_knot);
        if (!knot) continue;
        // Each accepted line holds the same vectors, so one expected knot serves them all.
        EXPECT_EQ(*knot, (SplineKnot{{1, 3, -2}, {4, 6, -5}, {7, 9, -8}}));
    }
}

TEST(SplineText, FormattedKnotsReadBackExactly)
{
    const float awkward[] = {1.0f / 3.0f, -0.0f, 1e-30f, 3.4e38f, -123456.789f, 0.1f, 7.0f, -2.5e-7f, 42.0f};
    std::vector<SplineKnot> knots(2);
    // Fills each knot's nine floats from vertex[0] onward, the second knot with the list negated
    // and reversed. The values include -0.0, a tiny 1e-30 and 3.4e38, which is near the float
    // limit.
    for (size_t i = 0; i < 9; ++i) {
        (&knots[0].vertex[0])[i] = awkward[i];
        (&knots[1].vertex[0])[i] = -awkward[8 - i];
    }
    const std::string text = format_spline_text(knots);
    test::TempDir dir;
    write_text(dir.file("a.txt"), text);
    SplineImporterC importer;
    ASSERT_TRUE(importer.import_file(dir.file("a.txt").c_str()));
    ASSERT_EQ(importer.get_knots().size(), 2u);
    for (size_t k = 0; k < 2; ++k)
        for (size_t i = 0; i < 9; ++i)
            EXPECT_EQ(std::bit_cast<uint32_t>((&importer.get_knots()[k].vertex[0])[i]),
                      std::bit_cast<uint32_t>((&knots[k].vertex[0])[i]))
                << "knot " << k << " float " << i;
}

TEST(SplineImporter, ImportsTheTextFormat)
{
    test::TempDir dir;
    const std::string path = dir.file("curve.spline");
    // Lines that are not knots are skipped, and the last knot line has no newline after it.
    write_text(path,
               "closed: no\n"
               "knot: 0 vert: [1,2,3] invec: [4,5,6] outvec: [7,8,9] type: bezier\n"
               "this line is not a knot\n"
               "knot: 1 vert: [0,0,0] invec: [0,0,0] outvec: [0,0,0] type: corner\n"
               "knot: 2 vert: [5,5,5] invec: [5,5,5] outvec: [5,5,5] type: smooth");
    SplineImporterC importer;
    ASSERT_TRUE(importer.import_file(path.c_str()));
    EXPECT_EQ(importer.get_import_error(), "");
    EXPECT_EQ(std::string(importer.get_file_name()), path);
    ASSERT_EQ(importer.get_knots().size(), 3u);
    EXPECT_EQ(importer.get_knots()[0], (SplineKnot{{1, 3, -2}, {4, 6, -5}, {7, 9, -8}}));
    EXPECT_EQ(importer.get_knots()[2], (SplineKnot{{5, 5, -5}, {5, 5, -5}, {5, 5, -5}}));
    EXPECT_STREQ(importer.get_info_text(), "Knots:3");
    // Here the duration and the end time both equal the knot count of 3.
    EXPECT_EQ(importer.get_duration(), 3);
    EXPECT_EQ(importer.get_start_time(), 0.0f);
    EXPECT_EQ(importer.get_end_time(), 3.0f);

    // A second file adds its knots; a file that cannot be read changes nothing and says why.
    ASSERT_TRUE(importer.import_file(path.c_str()));
    EXPECT_EQ(importer.get_knots().size(), 6u);
    EXPECT_FALSE(importer.import_file(dir.file("missing.spline").c_str()));
    EXPECT_NE(importer.get_import_error().find("missing.spline"), std::string::npos);
    EXPECT_EQ(importer.get_knots().size(), 6u);
    EXPECT_EQ(std::string(importer.get_file_name()), path);
}

TEST(SplineImporter, SavedKnotsLoadBackWithoutAccumulating)
{
    SplineImporterC saved;
    saved.set_file_name("curve.spline");
    saved.set_knots({{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, {{-1, -2, -3}, {0.5f, 0.25f, 0.125f}, {9, 9, 9}}});
    test::ChunkFile file;
    file.write(test::kEntryChunk, 1, [&](ChunkWriterC& w) { saved.save(w); });

    SplineImporterC loaded;
    // Loading twice into the same importer still gives two knots, so load replaces the knots where
    // import_file appends.
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(file.read([&](ChunkReaderC& reader) { return loaded.load(reader); }), kEnd);
        ASSERT_EQ(loaded.get_knots().size(), 2u);
    }
    EXPECT_TRUE(std::equal(loaded.get_knots().begin(), loaded.get_knots().end(), saved.get_knots().begin()));
    EXPECT_STREQ(loaded.get_file_name(), "curve.spline");
}

// Stored knot chunks that cannot be what they say: refused with read error 5 before anything is
// allocated, or skipped when their version is unknown.
TEST(SplineImporter, HostileKnotChunks)
{
    struct Case {
        const char* name;
        uint32_t version;
        int32_t count;
        size_t knots_stored;
        int result;
        size_t knots_loaded;
    };
    // A count of 3 over two stored knots, the largest int32 and -1 each disagree with the knots
    // the chunk holds. Version 1 is not a known knot version and is skipped with kEnd.
    const Case cases[] = {
        {"count as stored", 2, 2, 2, kEnd, 2},
        {"count beyond the chunk", 2, 3, 2, kReadError, 0},
        {"huge count", 2, std::numeric_limits<int32_t>::max(), 1, kReadError, 0},
        {"negative count", 2, -1, 1, kReadError, 0},
        {"unknown version skipped", 1, 2, 2, kEnd, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ChunkFile file;
        file.write(test::kEntryChunk, 1, [&](ChunkWriterC& w) {
            w.begin_chunk(SplineImporterC::kKnotsChunk, c.version);
            w.write_value(c.count);
            const std::vector<SplineKnot> knots(c.knots_stored, SplineKnot{{1, 1, 1}, {2, 2, 2}, {3, 3, 3}});
            w.write(knots.data(), knots.size() * sizeof(SplineKnot));
            w.end_chunk();
        });
        SplineImporterC importer;
        // The preset knot is gone in every case: two loaded knots replace it, and a refused or
        // skipped chunk leaves none.
        importer.set_knots({SplineKnot{}});
        ChunkReaderC reader;
        EXPECT_EQ(file.read([&](ChunkReaderC& opened) { return importer.load(opened); }, &reader), c.result);
        EXPECT_EQ(importer.get_knots().size(), c.knots_loaded);
        if (c.result == kReadError) {
            EXPECT_GT(reader.get_error_message_count(), 0);
        }
    }
}

}  // namespace
}  // namespace lumivera
