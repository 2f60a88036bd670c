/*
 * Checks that band 0 of a soundtrack drives an effect: a document with the audio spectrum device
 * and a white square whose opacity follows band 0 is built, then rendered at chosen times with
 * `--music`. The red level at each frame's centre is compared between two runs and between times.
 * A missing music file leaves the square at full opacity with one warning line. `inspect --bands`
 * prints the levels as CSV or text and draws them as a PNG.
 */
#include "platform/png_file.h"
#include "support/program.h"
#include "support/temp_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace lumivera {
namespace {

using test::run_program;
using test::TempDir;

// A black 320 x 200 composition of four seconds with the audio spectrum among its devices and a
// white square whose opacity pulses by half with band 0.
std::string write_pulsing_description(const TempDir& dir)
{
    // A JSON description, which the `build` command turns into the .dmo that is rendered.
    const std::string path = dir.file("pulse.json");
    // Position (160, 100) is the centre of the 320 x 200 picture, so the centre pixel lies on the
    // square.
    std::ofstream(path) << R"({
  "devices": [{"name": "Gl Device Driver"}, {"name": "Audio Spectrum"}],
  "composition": {
    "width": 320, "height": 200, "length": 8192, "background_colour": [0, 0, 0, 1],
    "layers": [{"name": "pulse", "segments": {"offset": 0, "keys": [{"time": 0}, {"time": 8192}]},
      "effects": [{"class_name": "Image", "name": "square",
        "segments": {"offset": 0, "keys": [{"time": 0}, {"time": 8192}]},
        "groups": [{"name": "Transform", "parameters": [{"name": "Position", "value": [160.0, 100.0]}]},
                   {"name": "Attributes", "parameters": [{"name": "Band Amount", "value": 0.5}]}]}]}]
  }
})";
    return path;
}

// The red channel at the centre of each frame the render wrote, in order.
std::vector<int> centre_levels(const TempDir& dir, const std::string& folder, int frames)
{
    std::vector<int> levels;
    for (int i = 0; i < frames; ++i) {
        PngPicture picture;
        std::string error;
        // The name is "frame_00000" plus one digit, so it matches the six-digit frame names only
        // for indices 0 to 9.
        const std::string name = dir.file(folder + "/frame_00000" + std::to_string(i) + ".png");
        EXPECT_TRUE(read_png_file(name, picture, error)) << error;
        // Four bytes per pixel (RGBA); for 320 x 200 the centre's red byte is at (100 * 320 + 160)
        // * 4 = 128640.
        const size_t centre = (size_t(picture.height / 2) * size_t(picture.width) + size_t(picture.width / 2)) * 4;
        // A picture too small to hold the centre gives -1, so the comparisons fail instead of
        // reading past the end.
        levels.push_back(picture.pixels.size() > centre ? picture.pixels[centre] : -1);
    }
    return levels;
}

TEST(RenderSpectrum, SquarePulsesWithTheSoundtrackAndFramesRepeat)
{
    TempDir dir;
    const std::string document = dir.file("pulse.dmo");
    const auto built = run_program("build " + write_pulsing_description(dir) + " -o " + document, dir);
    ASSERT_EQ(built.code, 0) << built.err;
    const std::string music = std::string(LUMIVERA_TEST_DATA) + "/beats.mp3";
    // In the silence, on the third kick, and between kicks.
    const std::string times = " --at 1s --at 3.05s --at 3.35s";
    // Rendering twice into "a" and "b" lets the test show that the levels repeat exactly.
    for (const char* folder : {"a", "b"}) {
        const auto rendered =
            run_program("render " + document + " --out " + dir.file(folder) + " --music " + music + times, dir);
        ASSERT_EQ(rendered.code, 0) << rendered.err;
        // Standard error holds exactly two lines: the soundtrack used and the frame count.
        EXPECT_EQ(rendered.err,
                  "lumivera render: soundtrack " + music + "\nlumivera render: 3 frames in " + dir.file(folder) + "\n");
    }
    const std::vector<int> levels = centre_levels(dir, "a", 3);
    EXPECT_EQ(levels, centre_levels(dir, "b", 3));
    // With band 0 at zero, the square is at half opacity: white over black gives about 128.
    EXPECT_NEAR(levels[0], 128, 2);   // no level: half the opacity
    EXPECT_GT(levels[1], levels[2]);  // brighter on the kick than after it
    // The kick must lift the level by more than 40 above the silent one.
    EXPECT_GT(levels[1], levels[0] + 40);

    // Without the soundtrack asked for there are no bands, the pulse rests (full opacity) and one
    // line says why.
    const auto silent = run_program(
        "render " + document + " --out " + dir.file("c") + " --at 3.05s --music " + dir.file("none.mp3"), dir);
    ASSERT_EQ(silent.code, 0) << silent.err;
    // Only the first line is compared; whatever follows it is not checked.
    EXPECT_EQ(
        silent.err.substr(0, silent.err.find('\n') + 1),
        "lumivera render: " + dir.file("none.mp3") + ": no such file; the pictures do not pulse with the music\n");
    // Full opacity, white over black, gives 255.
    EXPECT_EQ(centre_levels(dir, "c", 1)[0], 255);
}

TEST(InspectBands, PrintsAndDrawsTheSoundtrackLevels)
{
    TempDir dir;
    const std::string document = dir.file("pulse.dmo");
    ASSERT_EQ(run_program("build " + write_pulsing_description(dir) + " -o " + document, dir).code, 0);
    const std::string music = " --music " + std::string(LUMIVERA_TEST_DATA) + "/beats.mp3";

    const auto csv = run_program("inspect " + document + " --bands --csv" + music, dir);
    ASSERT_EQ(csv.code, 0) << csv.err;
    // The header is the frame, its time in seconds, then eight bands.
    EXPECT_EQ(csv.out.substr(0, csv.out.find('\n')), "frame,seconds,band0,band1,band2,band3,band4,band5,band6,band7");
    // Row 60 is at 1.000 s, and its band 0 is 0 in the silence.
    EXPECT_NE(csv.out.find("\n60,1.000,0,"), std::string::npos);  // silence at one second
    const auto text = run_program("inspect " + document + " --bands" + music, dir);
    EXPECT_NE(text.out.find("\n60 1.000 0 "), std::string::npos);

    const auto drawn = run_program("inspect " + document + " --bands-png " + dir.file("bands.png") + music, dir);
    ASSERT_EQ(drawn.code, 0) << drawn.err;
    PngPicture picture;
    std::string error;
    ASSERT_TRUE(read_png_file(dir.file("bands.png"), picture, error)) << error;
    // About 240 pixels wide, four seconds at the 60 frames a second the rows show; 16 pixels high
    // for each of the 8 bands.
    EXPECT_NEAR(picture.width, 240, 2);
    EXPECT_EQ(picture.height, 8 * 16);

    const auto missing = run_program("inspect " + document + " --bands --music " + dir.file("none.mp3"), dir);
    // `inspect --bands` stops with exit code 1 when the music is missing, whereas `render` goes on
    // without bands.
    EXPECT_EQ(missing.code, 1);
    EXPECT_EQ(missing.err, "lumivera inspect: " + dir.file("none.mp3") + ": no such file\n");
}

}  // namespace
}  // namespace lumivera
