/*
 * Captures two short documents and one damaged file on a one-node Slurm cluster that the test
 * starts itself. It then checks that the cluster knew every job the command printed, and that the
 * damaged document failed alone, reporting one logged failure per part. Each Slurm video must
 * equal both a local capture and a single render, picture by picture and in sound. A final rerun
 * must skip the finished documents and submit nothing. short_document builds the inputs; lumivera
 * runs the program as a child and collects its exit code, stdout and the stderr file.
 */
#include "capture/child_process.h"
#include "capture/slurm_cluster.h"
#include "cli/build.h"
#include "platform/sha256.h"
#include "support/stream_digests.h"
#include "support/temp_files.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace lumivera {
namespace slurm_capture {

namespace fs = std::filesystem;
using nlohmann::json;
using test::TempDir;

// The example lives two levels above the test data folder.
const fs::path kShowcase = fs::path(LUMIVERA_TEST_DATA) / ".." / ".." / "examples" / "showcase";
const std::string kBeats = std::string(LUMIVERA_TEST_DATA) + "/beats.mp3";

// The showcase cut to `length`, its files found where they are, built to DIR/NAME.dmo with the
// soundtrack beside it as DIR/NAME.mp3.
std::string short_document(const fs::path& dir, const std::string& name, const std::string& length)
{
    std::ifstream in(kShowcase / "showcase.json");
    json description = json::parse(in);
    // Walks the whole JSON tree and turns every relative "path" string into an absolute one under
    // the showcase folder, so the copy written elsewhere still finds its files. Any other value is
    // walked into.
    std::function<void(json&)> absolute = [&](json& node) {
        if (node.is_object()) {
            for (auto& [key, value] : node.items()) {
                if (key == "path" && value.is_string() && !fs::path(value.get<std::string>()).is_absolute())
                    value = (kShowcase / value.get<std::string>()).lexically_normal().string();
                else
                    absolute(value);
            }
        } else if (node.is_array()) {
            for (json& value : node) absolute(value);
        }
    };
    absolute(description);
    // Only the composition length changes, and it sets the frame count: 1.5 s at 8 fps gives 12
    // frames.
    description["composition"]["length"] = length;
    const fs::path source = dir / (name + ".json");
    std::ofstream(source) << description.dump();
    const std::string document = (dir / (name + ".dmo")).string();
    std::ostringstream err;
    EXPECT_EQ(run_build({source.string(), document}, err), 0) << err.str();
    // The soundtrack sits beside the built document with the same stem, which is the path each
    // record's soundtrack field is checked against below.
    fs::copy_file(kBeats, dir / (name + ".mp3"));
    return document;
}

struct ProgramRun {
    int code;
    std::string out;
    std::string err;
};

// The lumivera program with these arguments, as a person runs it.
ProgramRun lumivera(std::vector<std::string> arguments, const fs::path& errors)
{
    arguments.insert(arguments.begin(), LUMIVERA_EXE);
    // The stderr file is removed first, so a run that writes nothing cannot show an earlier run's
    // text.
    fs::remove(errors);
    // With true, the child's standard output comes back in output; run.out and its job ids rely on
    // it.
    const ChildResult result = run_child(arguments, errors, true);
    std::ifstream in(errors);
    return {result.code, result.output, {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}};
}

// Three parts per document, a 64x48 picture, 8 frames a second. These settings are shared by the
// Slurm, local and rerun captures so their outputs compare.
const std::vector<std::string> kSettings = {"--parts", "3", "--size", "64x48", "--fps", "8"};

TEST(SlurmCaptureTest, ACapturedFolderOnSlurmEqualsOneRunHereAndABrokenDocumentFailsAlone)
{
    TempDir dir;
    const std::string alpha = short_document(dir.path(), "alpha", "1.5s");
    const std::string beta = short_document(dir.path(), "beta", "1s");
    const std::string broken = dir.file("broken.dmo");
    test::write_bytes(broken, std::vector<uint8_t>(3000, 0x5a));

    test::SlurmCluster cluster(dir.path() / "cluster");
    // Without an idle node nothing can run; the daemons' logs say why.
    ASSERT_TRUE(cluster.ready()) << cluster.logs();

    const fs::path out = dir.path() / "on slurm";  // a blank in the path: never a shell's word
    std::vector<std::string> arguments = {"capture", alpha, beta, broken, "--out", out.string()};
    arguments.insert(arguments.end(), kSettings.begin(), kSettings.end());
    // --wait keeps the command until the jobs end, polling every 0.3 s, so outputs can be checked
    // right after. --sbatch-args carries a quoted job name with a blank in it.
    arguments.insert(arguments.end(), {"--slurm", "--partition", "capture", "--sbatch-args",
                                       "--time=10 --job-name='lumivera test'", "--wait", "--poll-seconds", "0.3"});
    const ProgramRun run = lumivera(arguments, dir.path() / "capture.err");
    // Exit code 1 because one document of three fails while the other two are captured.
    EXPECT_EQ(run.code, 1) << run.out << run.err << cluster.logs();

    // Slurm ran the jobs it was given: the controller knows every id the capture printed.
    std::smatch parts_job;
    // Three documents of three parts each make one array job of 9 tasks.
    ASSERT_TRUE(std::regex_search(run.out, parts_job, std::regex("parts: job ([0-9]+) \\(9 tasks\\)"))) << run.out;
    std::vector<std::string> jobs = {parts_job[1]};
    for (const char* name : {"alpha", "beta", "broken"}) {
        std::smatch join_job;
        // Each document gets its own join job, printed under its name.
        ASSERT_TRUE(std::regex_search(run.out, join_job, std::regex(std::string(name) + ": join job ([0-9]+)")))
            << run.out;
        jobs.push_back(join_job[1]);
    }
    const std::string controller_log = cluster.controller_log();
    for (const std::string& job : jobs) {
        // A finished job may no longer be listed by scontrol, so a mention in the controller's log
        // counts as known too.
        const ChildResult shown = run_child(std::vector<std::string>{"scontrol", "-o", "show", "job", job}, {}, true);
        const bool known = shown.output.find("JobId=" + job) != std::string::npos ||
                           controller_log.find("JobId=" + job) != std::string::npos;
        EXPECT_TRUE(known) << "job " << job << "\n" << shown.output;
    }
    // Array tasks are numbered from 0, so _8 is the last of 9.
    EXPECT_NE(controller_log.find("JobId=" + jobs[0] + "_8"), std::string::npos) << "the array's last task";

    // The broken document fails alone, each of its tasks named with its log.
    for (int k = 1; k <= 3; ++k) {
        // Part logs follow .capture/<stem>/part-K-of-3.log, the layout the plan test checks.
        const std::string log = (out / ".capture" / "broken" / ("part-" + std::to_string(k) + "-of-3.log")).string();
        EXPECT_NE(run.err.find("broken: part " + std::to_string(k) + "/3 failed (job " + jobs[0] + "_"),
                  std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find(log), std::string::npos) << run.err;
        EXPECT_TRUE(fs::exists(log));
    }
    EXPECT_EQ(run.err.find("alpha: "), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("beta: "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("2 of 3 documents captured"), std::string::npos) << run.err;
    // No video exists for the damaged document.
    EXPECT_FALSE(fs::exists(out / "broken.mp4"));

    // The same documents captured here, and each rendered in one run.
    const fs::path here = dir.path() / "here";
    arguments = {"capture", alpha, beta, "--out", here.string()};
    arguments.insert(arguments.end(), kSettings.begin(), kSettings.end());
    const ProgramRun local = lumivera(arguments, dir.path() / "here.err");
    ASSERT_EQ(local.code, 0) << local.err;
    struct Expected {
        std::string name;
        std::string document;
        int frames;
    };
    // 1.5 s and 1 s at 8 fps give 12 and 8 frames.
    for (const Expected& expected : {Expected{"alpha", alpha, 12}, Expected{"beta", beta, 8}}) {
        SCOPED_TRACE(expected.name);
        const std::string video = (out / (expected.name + ".mp4")).string();
        const test::StreamDigests slurm = test::stream_digests(video);
        const test::StreamDigests local_digests = test::stream_digests((here / (expected.name + ".mp4")).string());
        ASSERT_TRUE(slurm.opened);
        // The video joined from parts on Slurm must equal the local capture picture by picture and
        // in sound.
        EXPECT_EQ(slurm.pictures, local_digests.pictures);
        EXPECT_TRUE(slurm.sound == local_digests.sound);

        const std::string single = dir.file(expected.name + "-single.mp4");
        const ProgramRun rendered =
            lumivera({"render", expected.document, "--video", single, "--size", "64x48", "--fps", "8"},
                     dir.path() / "render.err");
        ASSERT_EQ(rendered.code, 0) << rendered.err;
        const test::StreamDigests one = test::stream_digests(single);
        EXPECT_EQ(slurm.pictures.size(), size_t(expected.frames));
        // Equal frame times show that joining the parts added no gap or shift.
        EXPECT_EQ(slurm.picture_times, one.picture_times);
        ASSERT_FALSE(one.sound.empty());
        EXPECT_TRUE(slurm.sound == one.sound);

        // Each captured document also gets a JSON record and a PNG. The record holds the source's
        // SHA-256, frame count, rate, size, soundtrack path, markers and classes.
        std::ifstream in(out / (expected.name + ".json"));
        const json record = json::parse(in);
        std::string error;
        EXPECT_EQ(record["sha256"], sha256_of_file(expected.document, error));
        EXPECT_EQ(record["frames"], expected.frames);
        EXPECT_EQ(record["fps"], 8.0);
        EXPECT_EQ(record["size"], "64x48");
        EXPECT_EQ(record["soundtrack"], (dir.path() / (expected.name + ".mp3")).string());
        EXPECT_EQ(record["markers"][0]["name"], "intro");
        EXPECT_FALSE(record["classes"].empty());
        EXPECT_TRUE(fs::file_size(out / (expected.name + ".png")) > 0);
    }

    // ProgramRun again, the complete documents are left as they are and nothing is submitted.
    arguments = {"capture", alpha, beta, "--out", out.string()};
    arguments.insert(arguments.end(), kSettings.begin(), kSettings.end());
    arguments.insert(arguments.end(), {"--slurm", "--wait"});
    // The rerun targets the Slurm out folder. Complete documents are reported on stderr as already
    // captured and stdout stays empty, so no job id was printed.
    const ProgramRun again = lumivera(arguments, dir.path() / "again.err");
    EXPECT_EQ(again.code, 0) << again.err;
    EXPECT_EQ(again.out, "");
    EXPECT_NE(again.err.find("alpha: already captured"), std::string::npos) << again.err;
}

}  // namespace slurm_capture
}  // namespace lumivera
