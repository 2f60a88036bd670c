// `lumivera build` with hostile descriptions, assets and outputs: one line naming the file and
// what is wrong, exit code 1, nothing written, and memory that stays bounded.
#include "support/program.h"
#include "support/temp_files.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace lumivera {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::TempDir;

struct BuildRun {
    int code = -1;
    std::string err;
    long peak_kib = 0;  // the most memory the program held at once
};

// Runs `lumivera build DESC -o OUT`, standard error into a file; its peak memory is the kernel's
// account of the process.
BuildRun build_from_text(const std::string& description, const std::string& output, const TempDir& dir)
{
    const std::string err_path = dir.file("stderr.txt");
    const pid_t pid = test::start_program({"build", description, "-o", output}, err_path);
    BuildRun run;
    if (pid <= 0) return run;
    int status = 0;
    struct rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid) return run;
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.peak_kib = usage.ru_maxrss;
    const auto bytes = test::read_bytes(err_path);
    run.err.assign(bytes.begin(), bytes.end());
    fs::remove(err_path);
    return run;
}

// A glTF whose nodes form one chain `depth` long: node i's only child is node i + 1.
std::string node_chain(int depth)
{
    std::string nodes;
    for (int i = 0; i + 1 < depth; ++i) nodes += "{\"children\":[" + std::to_string(i + 1) + "]},";
    return R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],"nodes":[)" + nodes + "{}]}";
}

TEST(BuildRefusals, HostileInputIsOneLineNamingTheFileAndNothingIsWritten)
{
    TempDir dir;
    const std::string assets = dir.file("assets");
    fs::create_directories(assets);
    std::ofstream(assets + "/deep.gltf") << node_chain(20000);
    // A GLB header whose length claims 0xFFFFFFF0 bytes, and a chunk header: 22 bytes in all.
    test::write_bytes(assets + "/huge.glb", {'g',  'l',  'T', 'F', 2, 0,   0,   0,   0xF0, 0xFF, 0xFF,
                                             0xFF, 0x10, 0,   0,   0, 'J', 'S', 'O', 'N',  '{',  '}'});
    std::ofstream(assets + "/long.txt") << "closed: no\n" << std::string(5000, '1') << "\n";
    ASSERT_EQ(mkfifo((assets + "/pipe.png").c_str(), 0644), 0);
    ASSERT_EQ(mkfifo((assets + "/pipe.gltf").c_str(), 0644), 0);
    ASSERT_EQ(mkfifo((assets + "/pipe.dmo").c_str(), 0644), 0);
    fs::create_directories(assets + "/folder.json");
    const std::vector<std::string> before = test::names_in(assets);

    const auto scene = [](const std::string& path) {
        return json{{"files", {{{"class_name", "3D Scene"}, {"path", path}}}}};
    };
    const auto spline = [](const std::string& path) {
        return json{{"files", {{{"class_name", "SPLINE model"}, {"path", path}}}}};
    };
    const json pictures = {{"files", {{{"class_name", "PNG Image"}, {"pictures", {{{"path", "assets/pipe.png"}}}}}}}};
    const json plain = {{"composition", {{"name", "c"}}}};
    struct Case {
        const char* what;
        json description;  // null: the description is `assets/folder.json`
        std::string output;
        std::string says;
    };
    const std::string out = assets + "/out.dmo";
    const Case cases[] = {
        {"a node chain deeper than the stack", scene("assets/deep.gltf"), out,
         assets + "/deep.gltf: the node tree is deeper than 1000 levels"},
        {"a GLB whose header claims 4 GB", scene("assets/huge.glb"), out,
         assets + "/huge.glb: the GLB header gives a length of 4294967280 bytes; the file has 22"},
        {"a 3D file that is a FIFO", scene("assets/pipe.gltf"), out, assets + "/pipe.gltf: a FIFO, not a regular file"},
        {"a description that is a folder", nullptr, out, assets + "/folder.json: a folder, not a regular file"},
        {"a spline file without end", spline("/dev/zero"), out, "/dev/zero: a device, not a regular file"},
        {"a spline line without end", spline("assets/long.txt"), out,
         assets + "/long.txt: line 2 is longer than 4096 characters"},
        {"a picture that is a FIFO", pictures, out, assets + "/pipe.png: a FIFO, not a regular file"},
        {"an output that is a FIFO", plain, assets + "/pipe.dmo",
         assets + "/pipe.dmo: a FIFO, not a regular file; nothing is written over it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string description = assets + "/folder.json";
        if (!c.description.is_null()) {
            description = dir.file("desc.json");
            std::ofstream(description) << c.description.dump();
        }
        const BuildRun run = build_from_text(description, c.output, dir);
        EXPECT_EQ(run.code, 1) << run.err;
        EXPECT_EQ(run.err.rfind("lumivera build: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        // Nothing new beside the assets (no document, no temporary file), the FIFO still one.
        EXPECT_EQ(test::names_in(assets), before);
        struct stat status {};
        ASSERT_EQ(stat((assets + "/pipe.dmo").c_str(), &status), 0);
        EXPECT_TRUE(S_ISFIFO(status.st_mode));
        EXPECT_LT(run.peak_kib, 1024 * 1024) << "KiB at the peak";
    }
}

}  // namespace
}  // namespace lumivera
