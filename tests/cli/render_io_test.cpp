// What `render` leaves behind when it is stopped or cannot write, and `render --benchmark`.
#include "core/class_registry.h"
#include "core/device_context.h"
#include "gldevice/gl_device_driver.h"
#include "platform/png_file.h"
#include "support/program.h"
#include "timeline/composition.h"
#include "timeline/document.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace lumivera {
namespace {

namespace fs = std::filesystem;
using test::run_program;
using test::TempDir;

// A blue 320 x 200 composition of `seconds` seconds (2048 ticks each).
std::string write_document(const TempDir& dir, int seconds)
{
    ClassRegistryC registry;
    registry.register_class(GlDeviceDriver::descriptor());
    Document document(registry);
    document.get_composition().set_size(320, 200);
    document.get_composition().set_length(2048 * seconds);
    document.get_composition().set_background_colour(0.0f, 0.0f, 1.0f, 1.0f);
    document.get_device_context().add(static_cast<DeviceInterfaceC*>(registry.create(GlDeviceDriver::kClassId)));
    const std::string path = dir.file("blue.dmo");
    EXPECT_EQ(document.save(path), 0);
    return path;
}

std::string frame_name(size_t index)
{
    char name[32];
    std::snprintf(name, sizeof name, "frame_%06zu.png", index);
    return name;
}

TEST(RenderInterrupted, WritesTheFramesDrawnAndExitsWithTheSignal)
{
    struct Case {
        int signal_number;
        int exit_code;
    };
    for (const Case c : {Case{SIGINT, 130}, Case{SIGTERM, 143}}) {
        TempDir dir;
        // Ten thousand frames: far more than are drawn before the signal comes.
        const std::string document = write_document(dir, 10);
        const std::string out = dir.file("frames");
        const std::string err_path = dir.file("err.txt");
        const pid_t pid = test::start_program({"render", document, "--out", out, "--fps", "1000"}, err_path);
        ASSERT_GT(pid, 0);
        // The first complete frame says the render is under way.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!fs::exists(out + "/" + frame_name(0)) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        kill(pid, c.signal_number);
        const auto [status, err] = test::wait_for_program(pid, err_path);
        ASSERT_TRUE(WIFEXITED(status)) << err;
        EXPECT_EQ(WEXITSTATUS(status), c.exit_code) << err;

        std::smatch found;
        const std::regex line("lumivera render: interrupted: ([0-9]+) frames written to " + out + "\n");
        ASSERT_TRUE(std::regex_search(err, found, line)) << err;
        const size_t written = std::stoul(found[1]);
        EXPECT_GE(written, 1u);
        EXPECT_LT(written, 10000u);
        // An unbroken run of whole frames, and nothing else.
        std::vector<std::string> expected;
        for (size_t i = 0; i < written; ++i) expected.push_back(frame_name(i));
        EXPECT_EQ(test::names_in(out), expected);
        PngPicture picture;
        std::string error;
        EXPECT_TRUE(read_png_file(out + "/" + frame_name(written - 1), picture, error)) << error;
    }
}

// A signal that comes while the document loads (here: sent before the program can take it, so
// it is pending from the first instruction) stops the render at once: no frame, no video, no
// temporary file, and the exit code says which signal.
TEST(RenderInterrupted, BeforeTheFirstFrameWritesNothing)
{
    struct Case {
        int signal_number;
        int exit_code;
        std::string output;  // --out or --video, in the folder "out"
    };
    for (const Case& c : {Case{SIGINT, 130, "--out"}, Case{SIGTERM, 143, "--video"}}) {
        SCOPED_TRACE(c.output);
        TempDir dir;
        const std::string document = write_document(dir, 10);
        const std::string out = dir.file("out");
        fs::create_directories(out);
        const std::string target = c.output == "--out" ? out : out + "/demo.mp4";
        const std::string err_path = dir.file("err.txt");
        const pid_t pid = test::start_program({"render", document, c.output, target}, err_path, {c.signal_number});
        ASSERT_GT(pid, 0);
        kill(pid, c.signal_number);
        const auto [status, err] = test::wait_for_program(pid, err_path);
        ASSERT_TRUE(WIFEXITED(status)) << err;
        EXPECT_EQ(WEXITSTATUS(status), c.exit_code) << err;
        EXPECT_EQ(err, "lumivera render: interrupted before the first frame; nothing written\n");
        EXPECT_EQ(test::names_in(out), std::vector<std::string>{});
    }
}

// Frames, videos and the --out folder never take the place of something that is not a regular
// file (a FIFO here): one line, exit code 1, and the FIFO stays.
TEST(RenderWriteError, NothingIsWrittenOverAFileThatIsNotRegular)
{
    TempDir dir;
    const std::string document = write_document(dir, 1);
    const std::string out = dir.file("out");
    fs::create_directories(out);
    const std::string frame = out + "/" + frame_name(0);
    for (const std::string& fifo : {frame, out + "/demo.mp4", dir.file("pipe")})
        ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0) << fifo;
    struct Case {
        std::string arguments;
        std::string says;
    };
    const Case cases[] = {
        {"--out " + out + " --at 0",
         "lumivera render: cannot write " + frame + ": a FIFO, not a regular file; nothing is written over it\n"},
        {"--video " + out + "/demo.mp4",
         "lumivera render: " + out + "/demo.mp4: a FIFO, not a regular file; nothing is written over it\n"},
        {"--out " + dir.file("pipe"), "lumivera render: --out " + dir.file("pipe") + " is not a folder\n"},
    };
    for (const Case& c : cases) {
        const auto run = run_program("render " + document + " --size 64x48 " + c.arguments, dir);
        EXPECT_EQ(run.code, 1) << c.arguments;
        EXPECT_EQ(run.err, c.says);
        EXPECT_EQ(test::names_in(out), (std::vector<std::string>{"demo.mp4", frame_name(0)}));
        for (const std::string& fifo : {frame, out + "/demo.mp4", dir.file("pipe")}) {
            struct stat status {};
            ASSERT_EQ(stat(fifo.c_str(), &status), 0);
            EXPECT_TRUE(S_ISFIFO(status.st_mode)) << fifo;
        }
    }
}

TEST(RenderWriteError, OneLineNamingTheFileAndNoPartialFile)
{
    TempDir dir;
    const std::string document = write_document(dir, 1);
    // Files may grow to 512 bytes (the messages fit); writing more fails with EFBIG instead of
    // the signal. A stored (--png-level 0) 320 x 200 frame is 256 KB, a video's index alone more.
    const std::string limited = "trap '' XFSZ; ulimit -f 1;";
    struct Case {
        std::string arguments;
        std::string folder;
        std::string file;
    };
    const Case cases[] = {
        {"--out " + dir.file("png") + " --png-level 0 --at 0", dir.file("png"), dir.file("png/frame_000000.png")},
        {"--video " + dir.file("video/out.mp4") + " --size 1920x1080 --fps 4", dir.file("video"),
         dir.file("video/out.mp4")},
    };
    fs::create_directories(dir.file("video"));
    for (const Case& c : cases) {
        const auto run = run_program("render " + document + " " + c.arguments, dir, limited);
        EXPECT_EQ(run.code, 1) << run.err;
        EXPECT_NE(run.err.find("lumivera render: cannot write " + c.file + ": File too large\n"), std::string::npos)
            << run.err;
        EXPECT_EQ(test::names_in(c.folder), std::vector<std::string>{}) << c.arguments;
    }
}

TEST(RenderSurfaceBudget, AHugeRenderedPictureIsLeftEmptyWithOneLine)
{
    // A few bytes asking for a 16384 x 16384 buffer: the render goes on without it.
    TempDir dir;
    const std::string description = dir.file("huge.json");
    std::ofstream(description) << R"({"files": [{"class_name": "Shared Buffer", "name": "huge", "width": 16384,
        "height": 16384}], "devices": [{"name": "Gl Device Driver"}], "composition": {"length": 2048}})";
    const std::string document = dir.file("huge.dmo");
    ASSERT_EQ(run_program("build " + description + " -o " + document, dir).code, 0);
    const auto run = run_program("render " + document + " --size 64x48 --out " + dir.file("frames"), dir);
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.err.find(
                  "lumivera render: 1 off-screen picture(s) left empty: they would take more than 64 MB of buffers\n"),
              std::string::npos)
        << run.err;
}

TEST(RenderBenchmark, PrintsTheRateAndThePercentiles)
{
    TempDir dir;
    const std::string document = write_document(dir, 1);
    const auto run = run_program("render " + document + " --benchmark --size 64x48 --fps 10 --from 0.5s", dir);
    ASSERT_EQ(run.code, 0) << run.err;
    const std::regex shape(
        "5 frames of 64x48 in [0-9]+\\.[0-9]{2} s: [0-9]+\\.[0-9] frames per second\n"
        "frame times: 50% [0-9]+\\.[0-9] ms, 95% [0-9]+\\.[0-9] ms, 99% [0-9]+\\.[0-9] ms, slowest [0-9]+\\.[0-9] ms\n"
        "within 100\\.0 ms \\(10 fps\\): [0-9]+\\.[0-9]% of frames\n");
    EXPECT_TRUE(std::regex_match(run.out, shape)) << run.out;

    struct Refusal {
        std::string arguments;
        std::string message;
    };
    const Refusal refusals[] = {
        {"--benchmark --out " + dir.file("x"), "excludes"},
        {"--benchmark --at 0", "excludes"},
        {"--out " + dir.file("x") + " --png-level 13", "--png-level"},
    };
    for (const Refusal& refusal : refusals) {
        const auto refused = run_program("render " + document + " " + refusal.arguments, dir);
        EXPECT_NE(refused.code, 0) << refusal.arguments;
        EXPECT_NE(refused.err.find(refusal.message), std::string::npos) << refused.err;
    }
}

}  // namespace
}  // namespace lumivera
