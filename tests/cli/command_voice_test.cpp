// What the commands say when they cannot do what they are asked: one line that starts
// "lumivera COMMAND:" and names the problem, and the exit code of the README's table.
#include "support/program.h"
#include "support/temp_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace lumivera {
namespace {

namespace fs = std::filesystem;
using test::run_program;
using test::TempDir;

// A one-second 64 x 48 document with one marker, built by the build command; its path.
std::string write_document(const TempDir& dir, const std::string& name)
{
    // The description gives one GL device, a 64 x 48 composition 2048 ticks long and the marker
    // "half" at 1024.
    const std::string description = dir.file(name + ".json");
    std::ofstream(description) << R"({"devices": [{"name": "Gl Device Driver"}],
        "composition": {"width": 64, "height": 48, "length": 2048, "markers": [{"key": 1024, "name": "half"}]}})";
    const std::string document = dir.file(name + ".dmo");
    // EXPECT, not ASSERT: the path is returned even when the build fails, and later runs then fail
    // on it.
    const test::Outcome built = run_program("build " + description + " -o " + document, dir);
    EXPECT_EQ(built.code, 0) << built.err;
    return document;
}

TEST(CommandVoice, EveryRefusalIsOneLineAndItsExitCode)
{
    TempDir dir;
    const std::string doc = write_document(dir, "demo");
    const std::string missing = dir.file("missing.dmo");
    const std::string folder = dir.file("folder.dmo");
    fs::create_directory(folder);
    const std::string wrong = dir.file("wrong.dmo");
    {
        std::ofstream(wrong) << "not a document at all";
    }
    const std::string bad_description = dir.file("bad.json");
    {
        std::ofstream(bad_description) << R"({"composition": {"length": "long"}})";
    }
    const std::string out = dir.file("out");
    const std::string length = "the demo is 1 s (2048 ticks) long";
    // The player gets as far as its --start without a screen: the display is never opened.
    const std::string display = "DISPLAY=:none";

    // `environment` is passed on to run_program; it is empty unless the player must be kept from
    // opening a display.
    struct Case {
        std::string arguments;
        int code;
        std::string says;
        std::string environment = {};
    };
    // "build" with a bad description but no --out gives 2, not 1: options are checked before the
    // description is read.
    const Case cases[] = {
        // A missing or unreadable document, description or soundtrack: 1.
        {"play " + missing, 1, "lumivera play: " + missing + ": no such file"},
        {"render " + missing + " -o " + out, 1, "lumivera render: " + missing + ": no such file"},
        {"inspect " + missing, 1, "lumivera inspect: " + missing + ": no such file"},
        {"inspect " + missing + " --bands", 1, "lumivera inspect: " + missing + ": no such file"},
        {"build " + dir.file("missing.json") + " -o " + out, 1,
         "lumivera build: " + dir.file("missing.json") + ": no such file"},
        {"play " + folder, 1, "lumivera play: " + folder + ": a folder, not a regular file"},
        {"render " + folder + " --out " + out, 1, "lumivera render: " + folder + ": a folder, not a regular file"},
        {"inspect --chunks " + folder, 1, "lumivera inspect: " + folder + ": a folder, not a regular file"},
        {"build " + dir.path().string() + " -o " + out, 1,
         "lumivera build: " + dir.path().string() + ": a folder, not a regular file"},
        {"play " + wrong, 1, "lumivera play: " + wrong + ": File is in wrong format.", display},
        {"render " + wrong + " -o " + out, 1, "lumivera render: " + wrong + ": File is in wrong format."},
        {"inspect --json " + wrong, 1, "lumivera inspect: " + wrong + ": File is in wrong format."},
        {"build " + bad_description + " --out " + out, 1,
         "lumivera build: " + bad_description +
             ": composition.length: expected ticks (an integer), seconds such as \"4s\" or beats such as \"2b\", not "
             "\"long\""},
        {"inspect " + doc + " --bands --music " + dir.file("none.mp3"), 1,
         "lumivera inspect: " + dir.file("none.mp3") + ": no such file"},
        {"render " + doc + " --video " + dir.file("a.mp4") + " --music " + dir.file("none.mp3"), 1,
         "lumivera render: " + dir.file("none.mp3") + ": no such file"},
        // Flags that only make sense with another, or not with it: 2.
        {"inspect " + doc + " --csv", 2,
         "lumivera inspect: --csv requires --bands (lumivera inspect --help tells more)"},
        {"render " + doc + " -o " + out + " --crf 20", 2,
         "lumivera render: --crf requires --video (lumivera render --help tells more)"},
        {"play " + doc + " --music " + dir.file("a.mp3") + " --no-audio", 2,
         "lumivera play: --music excludes --no-audio (lumivera play --help tells more)"},
        {"build " + bad_description, 2, "lumivera build: --out is required (lumivera build --help tells more)"},
        {"render " + doc + " --frobnicate", 2,
         "lumivera render: The following argument was not expected: --frobnicate (lumivera render --help tells more)"},
        // Values that are none, or times past the end of the demo: 2.
        {"play " + doc + " --window 800", 2, "lumivera play: --window wants a size such as 800x480, not \"800\""},
        {"render " + doc + " -o " + out + " --size 64", 2,
         "lumivera render: --size wants a size such as 800x480, not \"64\""},
        {"render " + doc + " -o " + out + " --renderer es3", 2,
         "lumivera render: --renderer: es3 not in {auto,es1,es2} (lumivera render --help tells more)"},
        {"render " + doc + " -o " + out + " --at soon", 2,
         "lumivera render: --at wants ticks, seconds such as 1.5s, beats such as 16b or a marker's name, not \"soon\"; "
         "did you mean \"half\"? (half)"},
        {"inspect " + doc + " --at later", 2,
         "lumivera inspect: --at wants ticks, seconds such as 1.5s, beats such as 16b or a marker's name, not "
         "\"later\"; did you mean \"half\"? (half)"},
        {"render " + doc + " -o " + out + " --at 30s", 2, "lumivera render: --at 30s is past the end: " + length},
        {"render " + doc + " -o " + out + " --at 4b", 2, "lumivera render: --at 4b is past the end: " + length},
        {"render " + doc + " -o " + out + " --from half --to 2s", 2,
         "lumivera render: --to 2s is past the end: " + length},
        {"inspect " + doc + " --at 2048", 2, "lumivera inspect: --at 2048 is past the end: " + length},
        {"play " + doc + " --no-audio --start 99s", 2, "lumivera play: --start 99s is past the end: " + length,
         display},
    };
    // Each run must give exactly its code and one line on standard error, nothing on standard
    // output, and must not create `out`.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const test::Outcome run = run_program(c.arguments, dir, c.environment);
        EXPECT_EQ(run.code, c.code) << run.err;
        EXPECT_EQ(run.err, c.says + "\n");
        EXPECT_EQ(run.out, "");
        EXPECT_FALSE(fs::exists(out));
    }
}

// A marker's name is a time wherever a time is taken; -o and --out both name the output.
TEST(CommandVoice, MarkersAndBothSpellingsOfTheOutput)
{
    TempDir dir;
    const std::string doc = write_document(dir, "demo");
    // From "half" (tick 1024) at 4 fps, a frame every 512 ticks: 1024 and 1536 lie before the end
    // at 2048, hence 2 frames.
    const test::Outcome frames =
        run_program("render " + doc + " -o " + dir.file("frames") + " --from half --fps 4", dir);
    ASSERT_EQ(frames.code, 0) << frames.err;
    EXPECT_EQ(frames.err, "lumivera render: 2 frames in " + dir.file("frames") + "\n");
    EXPECT_TRUE(fs::exists(dir.file("frames/frame_000001.png")));

    const test::Outcome at = run_program("inspect " + doc + " --at half", dir);
    ASSERT_EQ(at.code, 0) << at.err;

    // A description with only devices is enough to build; --out works like -o.
    std::ofstream(dir.file("again.json")) << R"({"devices": [{"name": "Gl Device Driver"}]})";
    const test::Outcome built = run_program("build " + dir.file("again.json") + " --out " + dir.file("again.dmo"), dir);
    ASSERT_EQ(built.code, 0) << built.err;
    EXPECT_TRUE(fs::is_regular_file(dir.file("again.dmo")));
}

// The soundtrack is --music, else the document's name with .mp3, else the player's soundtrack
// beside the document, never the one beside the executable for another document; the command
// says which it takes.
TEST(CommandVoice, SaysWhichSoundtrackItUses)
{
    // The same test data file plays every soundtrack; the cases go from none to each rule that
    // takes precedence.
    const std::string beats = std::string(LUMIVERA_TEST_DATA) + "/beats.mp3";
    const std::string player_music = "t-101_obr09_democompo.mp3";
    struct Case {
        const char* what;
        bool named;         // demo.mp3 beside the document
        bool player;        // t-101_obr09_democompo.mp3 beside the document
        bool given;         // --music BEATS
        std::string takes;  // file name in the folder, "BEATS", or empty for none
    };
    const Case cases[] = {
        {"nothing beside it", false, false, false, ""},
        {"the player's soundtrack", false, true, false, player_music},
        {"its own before the player's", true, true, false, "demo.mp3"},
        {"--music before both", true, true, true, "BEATS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, so soundtracks copied for one case are not seen by the next.
        TempDir dir;
        const std::string doc = write_document(dir, "demo");
        if (c.named) fs::copy_file(beats, dir.file("demo.mp3"));
        if (c.player) fs::copy_file(beats, dir.file(player_music));
        const std::string music = c.given ? " --music " + beats : "";
        const test::Outcome run = run_program("inspect " + doc + " --bands" + music, dir);
        if (c.takes.empty()) {
            EXPECT_EQ(run.code, 1);
            EXPECT_EQ(run.err, "lumivera inspect: no soundtrack: no --music, and neither demo.mp3 nor " + player_music +
                                   " beside " + doc + "\n");
            continue;
        }
        // "BEATS" stands for the --music path; other names are resolved in the case's folder.
        const std::string said = "soundtrack " + (c.takes == "BEATS" ? beats : dir.file(c.takes)) + "\n";
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(run.err, "lumivera inspect: " + said);

        // A video takes the same soundtrack and says so; without one it is silent and says that.
        const test::Outcome video =
            run_program("render " + doc + " --video " + dir.file("v.mp4") + " --fps 10 --to 400" + music, dir);
        EXPECT_EQ(video.code, 0) << video.err;
        // Only the first line is compared; the line after it reports the frames written.
        EXPECT_EQ(video.err.substr(0, video.err.find('\n') + 1), "lumivera render: " + said);
    }
    // Nothing beside this document and no --music: the video is still made, with two lines on
    // standard error.
    TempDir dir;
    const std::string doc = write_document(dir, "demo");
    const test::Outcome silent =
        run_program("render " + doc + " --video " + dir.file("v.mp4") + " --fps 10 --to 400", dir);
    EXPECT_EQ(silent.code, 0) << silent.err;
    EXPECT_EQ(silent.err, "lumivera render: no soundtrack: no --music, and neither demo.mp3 nor " + player_music +
                              " beside " + doc + "; the video has no sound\nlumivera render: 2 frames in " +
                              dir.file("v.mp4") + "\n");
}

}  // namespace
}  // namespace lumivera
