// The walk-through docs/describing-a-demo.md ends with a whole demo: it builds as printed, with
// no warning, so the page cannot drift from what build accepts.
#include "support/program.h"
#include "support/temp_files.h"
#include "support/test_data.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace lumivera {
namespace {

namespace fs = std::filesystem;

// The JSON block that follows the page's "the whole demo" marker.
std::string whole_demo_block()
{
    std::ifstream page(std::string(LUMIVERA_TEST_DATA) + "/../../docs/describing-a-demo.md");
    std::stringstream text;
    text << page.rdbuf();
    const std::string all = text.str();
    const size_t marker = all.find("<!-- the whole demo");
    const size_t start = all.find("```json\n", marker);
    const size_t end = all.find("```", start + 8);
    if (marker == std::string::npos || start == std::string::npos || end == std::string::npos) return {};
    return all.substr(start + 8, end - start - 8);
}

TEST(DescribingADemo, TheWholeDemoBuildsWithoutWarnings)
{
    test::TempDir dir;
    const std::string block = whole_demo_block();
    ASSERT_FALSE(block.empty());
    std::ofstream(dir.file("demo.json")) << block;
    // Its files: the showcase's logo, a test tone, and the cube with a camera the import tests use.
    const std::string fixtures = std::string(LUMIVERA_TEST_DATA) + "/import3d/make_fixtures.py";
    ASSERT_EQ(std::system(("python3 " + fixtures + " " + dir.file("")).c_str()), 0);
    fs::rename(dir.file("cube.glb"), dir.file("ship.glb"));
    fs::copy_file(test::kShowcaseDir + "/pictures/logo.png", dir.file("logo.png"));
    fs::copy_file(test::kToneMp3, dir.file("music.mp3"));

    const test::Outcome built =
        test::run_program("build " + dir.file("demo.json") + " -o " + dir.file("demo.dmo"), dir);
    EXPECT_EQ(built.code, 0);
    EXPECT_EQ(built.err, "");
    EXPECT_TRUE(fs::is_regular_file(dir.file("demo.mp3")));
    const test::Outcome checked = test::run_program("check " + dir.file("demo.dmo"), dir);
    EXPECT_EQ(checked.code, 0) << checked.out;
    EXPECT_EQ(checked.out, dir.file("demo.dmo") + ": no warnings\n");
}

}  // namespace
}  // namespace lumivera
