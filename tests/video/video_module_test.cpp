#include "support/program.h"
#include "support/temp_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace lumivera {
namespace {

namespace fs = std::filesystem;

TEST(VideoModule, OnlyWritingAVideoLoadsFfmpeg)
{
    // The dynamic loader lists what a program maps at its start, and stops there.
    const std::string at_start = test::run_command(std::string("LD_TRACE_LOADED_OBJECTS=1 ") + LUMIVERA_EXE);
    ASSERT_NE(at_start.find("libSDL2"), std::string::npos) << at_start;
    EXPECT_EQ(at_start.find("libavcodec"), std::string::npos) << at_start;
}

TEST(VideoModule, AMissingModuleIsOneLineAndNothingIsWritten)
{
    // The executable alone in a folder, without the module built beside it.
    const test::TempDir dir;
    const fs::path lonely = dir.file("lumivera");
    fs::copy_file(LUMIVERA_EXE, lonely);
    const std::string video = dir.file("out.mp4");
    const std::string said = test::run_command(lonely.string() + " render " + LUMIVERA_SHOWCASE_DOCUMENT +
                                               " --size 64x36 --video " + video + " 2>&1; echo \"exit $?\"");
    EXPECT_EQ(said.rfind("lumivera render: cannot load the video encoder: ", 0), 0u) << said;
    EXPECT_NE(said.find("liblumivera_video.so"), std::string::npos) << said;
    EXPECT_NE(said.find("\nexit 1\n"), std::string::npos) << said;
    EXPECT_FALSE(fs::exists(video));
}

}  // namespace
}  // namespace lumivera
