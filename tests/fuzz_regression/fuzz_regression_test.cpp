// Every input kept under tests/data/fuzz/<target>/ (findings of the fuzzers, and the seeds that
// reach the most) goes through what its fuzz target does with it, in the ordinary test build: a
// crash, a sanitizer report or a broken round trip fails the test.

#include "support/fuzz_targets.h"
#include "support/temp_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace lumivera {
namespace {

namespace fs = std::filesystem;

using RunInput = int (*)(const uint8_t*, size_t);

struct Target {
    const char* folder;
    RunInput run;
};

const Target kTargets[] = {
    {"document", fuzz::run_document_input}, {"scene3d", fuzz::run_scene3d_input},   {"spline", fuzz::run_spline_input},
    {"picture", fuzz::run_picture_input},   {"spectrum", fuzz::run_spectrum_input}, {"frame", fuzz::run_frame_input},
};

TEST(FuzzRegression, KeptInputsRunCleanThroughTheirTargets)
{
    int replayed = 0;
    for (const Target& target : kTargets) {
        const fs::path folder = fs::path(LUMIVERA_TEST_DATA) / "fuzz" / target.folder;
        std::vector<fs::path> inputs;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.is_regular_file()) inputs.push_back(entry.path());
        EXPECT_FALSE(inputs.empty()) << folder;
        std::sort(inputs.begin(), inputs.end());
        for (const fs::path& path : inputs) {
            SCOPED_TRACE(path.string());
            const std::vector<uint8_t> bytes = test::read_bytes(path.string());
            EXPECT_EQ(target.run(bytes.data(), bytes.size()), 0);
            ++replayed;
        }
    }
    EXPECT_GT(replayed, 0);
}

}  // namespace
}  // namespace lumivera
