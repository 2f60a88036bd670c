/*
 * Tests of split rendering and joining. The showcase span from 4 s to 6.1 s at 10 fps, which holds
 * 22 frames, is rendered once whole and once as three parts named "k/3". run_join then puts the
 * parts together into one video with the soundtrack. The document is built once per suite in a
 * shared temporary folder, and parts() renders the three parts on first use and reuses them in
 * later tests. The tests check the tags a part carries, that a join copies the parts' pictures
 * without re-encoding and matches the whole render's times and sound, that mismatched or forged
 * parts are refused with one line naming the part, and that bad --part values are usage errors.
 */
#include "cli/build.h"
#include "cli/join.h"
#include "cli/render.h"
#include "platform/png_file.h"
#include "platform/sha256.h"
#include "platform/video_join.h"
#include "platform/video_writer.h"
#include "support/decoded_video.h"
#include "support/headless_gl.h"
#include "support/stream_digests.h"
#include "support/temp_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace lumivera {
namespace split_render {

namespace fs = std::filesystem;
using test::TempDir;

const std::string kShowcase = std::string(LUMIVERA_TEST_DATA) + "/../../examples/showcase/showcase.json";
const std::string kBeats = std::string(LUMIVERA_TEST_DATA) + "/beats.mp3";

struct Outcome {
    int code;
    std::string err;
};

// The worst of the frames' mean colour differences (0..255), and the worst single component.
struct Difference {
    double mean = 0.0;
    int pixel = 0;
};

// Compares frame by frame up to the shorter list. A frame-size mismatch returns the maximum at
// once; otherwise the result keeps the largest per-frame mean and the largest single component
// difference.
Difference worst_difference(const std::vector<std::vector<uint8_t>>& a, const std::vector<std::vector<uint8_t>>& b)
{
    Difference worst;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (a[i].size() != b[i].size()) return {255.0, 255};
        double sum = 0.0;
        for (size_t j = 0; j < a[i].size(); j += 4)
            for (size_t c = 0; c < 3; ++c) {
                const int difference = std::abs(int(a[i][j + c]) - int(b[i][j + c]));
                sum += difference;
                worst.pixel = std::max(worst.pixel, difference);
            }
        // The per-frame mean divides by the colour components only: a 96x64 frame has 18432 of
        // them.
        worst.mean = std::max(worst.mean, sum / double(a[i].size() / 4 * 3));
    }
    return worst;
}

// Returns "(none)" for a missing tag, so a failed comparison still prints a readable value.
std::string tag(const VideoPartFacts& facts, const std::string& name)
{
    for (const auto& [key, value] : facts.tags)
        if (key == name) return value;
    return "(none)";
}

// A split render and its join against one render of the same span, on the showcase's first drop
// where every frame differs from the one before.
class SplitRenderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The folder is static and shared, so it is made on the heap here and deleted in
        // TearDownTestSuite.
        dir_ = new TempDir;
        std::ostringstream err;
        // A failed ASSERT here only returns from SetUpTestSuite; the tests still run and fail on
        // the missing document.
        ASSERT_EQ(run_build({kShowcase, document()}, err), 0) << err.str();
    }
    static void TearDownTestSuite()
    {
        delete dir_;
        dir_ = nullptr;
    }
    void SetUp() override
    {
        // Rendering closes its device, which would unload Mesa's driver and make its caches look
        // like leaks; a device opened here keeps the driver loaded.
        device_ = test::open_headless_device(16, 16, 16.0f, 16.0f);
        ASSERT_TRUE(device_);
    }

    static std::string document() { return dir_->file("showcase.dmo"); }
    static std::string file(const std::string& name) { return dir_->file(name); }

    // render with the span's options; `part` empty for one render.
    static Outcome render(const std::string& video, const std::string& part, int crf = -1,
                          const std::string& doc = document())
    {
        RenderOptions options;
        options.document = doc;
        options.size = "96x64";
        options.fps = 10;
        options.from = "4s";
        options.to = "6.1s";
        options.music = kBeats;
        options.video = video;
        options.part = part;
        options.crf = crf;
        std::ostringstream err;
        const int code = run_render(options, err);
        return {code, err.str()};
    }
    static Outcome join(const std::vector<std::string>& parts, const std::string& video,
                        const std::string& doc = document())
    {
        // The join adds the same soundtrack the renders use.
        JoinOptions options{doc, parts, video, kBeats};
        std::ostringstream err;
        const int code = run_join(options, err);
        return {code, err.str()};
    }
    // The three parts, rendered once for every test.
    static const std::vector<std::string>& parts()
    {
        // A function-local static renders the parts once, on the first call from any test. EXPECT
        // is used because gtest's ASSERT cannot sit in a lambda that returns a value.
        static const std::vector<std::string> names = [] {
            std::vector<std::string> made;
            for (int k = 1; k <= 3; ++k) {
                made.push_back(file("part" + std::to_string(k) + ".mp4"));
                const Outcome rendered = render(made.back(), std::to_string(k) + "/3");
                EXPECT_EQ(rendered.code, 0) << rendered.err;
            }
            return made;
        }();
        return names;
    }

    static TempDir* dir_;
    test::DevicePtr device_;
};

// Defines the static folder pointer; it is set only during the suite's lifetime.
TempDir* SplitRenderTest::dir_ = nullptr;

TEST_F(SplitRenderTest, APartSaysWhatItIsAPartOf)
{
    // 22 frames in three parts of 7, 7 and 8: the second from frame 7 to 13.
    VideoPartFacts facts;
    std::string error;
    // parts()[1] is part 2/3.
    ASSERT_TRUE(read_video_part(parts()[1], facts, error)) << error;
    EXPECT_EQ(facts.frames, 7);
    // Parts carry no sound; the join adds the soundtrack.
    EXPECT_FALSE(facts.has_audio);
    EXPECT_TRUE(facts.starts_on_key_frame);
    // The document tag is the SHA-256 of the document file, which ties the part to that exact
    // document.
    EXPECT_EQ(tag(facts, "lumivera_document_sha256"), sha256_of_file(document(), error));
    EXPECT_EQ(tag(facts, "lumivera_part"), "2/3");
    // "7-13" is inclusive: frames 7 to 13 are the part's 7 frames.
    EXPECT_EQ(tag(facts, "lumivera_frames"), "7-13");
    EXPECT_EQ(tag(facts, "lumivera_span_frames"), "22");
    EXPECT_EQ(tag(facts, "lumivera_size"), "96x64");
    EXPECT_EQ(tag(facts, "lumivera_fps"), "10");
}

TEST_F(SplitRenderTest, JoinedPartsAreThePartsPicturesWithTheTimesAndSoundOfOneRender)
{
    const std::string whole = file("whole.mp4");
    const std::string joined = file("joined.mp4");
    ASSERT_EQ(render(whole, "").code, 0);
    // In any order: the join puts them in theirs.
    const Outcome joining = join({parts()[2], parts()[0], parts()[1]}, joined);
    ASSERT_EQ(joining.code, 0) << joining.err;

    const test::StreamDigests one = test::stream_digests(whole);
    const test::StreamDigests result = test::stream_digests(joined);
    ASSERT_TRUE(one.opened && result.opened);
    // Not one picture re-encoded: the join's pictures are the parts' in order.
    std::vector<std::string> parts_pictures;
    // The parts' picture digests, concatenated in part order, are what the join must contain.
    for (const std::string& part : parts()) {
        const test::StreamDigests digests = test::stream_digests(part);
        EXPECT_TRUE(digests.sound.empty()) << part;
        parts_pictures.insert(parts_pictures.end(), digests.pictures.begin(), digests.pictures.end());
    }
    EXPECT_EQ(result.pictures, parts_pictures);
    // As one render plays: the same frames at the same times, the same sound sample for sample.
    ASSERT_EQ(result.pictures.size(), 22u);
    EXPECT_EQ(result.picture_times, one.picture_times);
    ASSERT_FALSE(one.sound.empty());
    // The sound is compared byte for byte against the single render's sound.
    EXPECT_TRUE(result.sound == one.sound) << result.sound.size() << " bytes of sound, not " << one.sound.size();

    // The pictures differ from one render's by the encoder's loss only: against the drawn frames
    // (PNG), the joined video is about as close as one render is.
    RenderOptions png_options;
    png_options.document = document();
    png_options.size = "96x64";
    png_options.fps = 10;
    png_options.from = "4s";
    png_options.to = "6.1s";
    png_options.music = kBeats;
    png_options.out = file("png");
    std::ostringstream png_err;
    ASSERT_EQ(run_render(png_options, png_err), 0) << png_err.str();
    std::vector<std::vector<uint8_t>> drawn;
    for (size_t i = 0; i < 22; ++i) {
        PngPicture png;
        std::string error;
        // "png/frame_000000.png" is 20 characters, so 32 bytes hold the name and its terminator.
        char name[32];
        std::snprintf(name, sizeof name, "png/frame_%06zu.png", i);
        ASSERT_TRUE(read_png_file(file(name), png, error)) << error;
        drawn.push_back(std::move(png.pixels));
    }
    const test::OpenedVideo one_frames = test::open_video(whole);
    const test::OpenedVideo result_frames = test::open_video(joined);
    ASSERT_EQ(one_frames.frames.size(), 22u);
    ASSERT_EQ(result_frames.frames.size(), 22u);
    const Difference between = worst_difference(one_frames.frames, result_frames.frames);
    const Difference one_loss = worst_difference(one_frames.frames, drawn);
    const Difference joined_loss = worst_difference(result_frames.frames, drawn);
    std::cout << "joined vs one render: worst frame's mean difference " << between.mean << " of 255, worst pixel "
              << between.pixel << "; against the drawn frames: one render " << one_loss.mean << " (pixel "
              << one_loss.pixel << "), joined " << joined_loss.mean << " (pixel " << joined_loss.pixel << ")\n";
    // RecordProperty adds the figures to gtest's XML report.
    RecordProperty("worst_frame_mean_difference", std::to_string(between.mean));
    RecordProperty("worst_pixel_difference", std::to_string(between.pixel));
    // The joined video may be up to 25% worse than one render, plus half a level: a one-render
    // loss of 4.0 allows up to 5.5.
    EXPECT_LT(joined_loss.mean, one_loss.mean * 1.25 + 0.5);
    EXPECT_LT(between.mean, one_loss.mean * 1.5 + 0.5);
}

TEST_F(SplitRenderTest, PartsThatDoNotBelongTogetherAreRefusedNamingThePart)
{
    const std::string other_document = file("other.dmo");
    {
        // Appending one zero byte gives a document with a different hash.
        std::vector<uint8_t> bytes = test::read_bytes(document());
        bytes.push_back(0);
        test::write_bytes(other_document, bytes);
    }
    const std::string other_quality = file("part2-crf30.mp4");
    // Part 2 at crf 30 differs from the other parts only in its settings.
    ASSERT_EQ(render(other_quality, "2/3", 30).code, 0);
    const std::string sound_video = file("with-sound.mp4");
    // A whole render has sound and no part tags.
    ASSERT_EQ(render(sound_video, "").code, 0);
    // Parts whose metadata lies: made by the writer with part 1's tags, one of them changed.
    const auto forged = [&](const std::string& name, const std::string& key, const std::string& value) {
        VideoPartFacts facts;
        std::string error;
        EXPECT_TRUE(read_video_part(parts()[0], facts, error)) << error;
        // Matches the parts' 96x64 size and 10 fps, with the tags copied from part 1 below.
        VideoSettings settings{96, 64, 10, -1, {}};
        for (auto [tag_key, tag_value] : facts.tags)
            settings.tags.emplace_back(tag_key, tag_key == key ? value : tag_value);
        VideoWriter writer;
        const std::vector<uint8_t> grey(96 * 64 * 4, 128);
        EXPECT_TRUE(writer.open(file(name), settings, nullptr, error)) << error;
        // Seven frames, as many as part 1 holds.
        for (int i = 0; i < 7; ++i) EXPECT_TRUE(writer.write_frame(grey, RowOrder::kTopFirst, error)) << error;
        EXPECT_TRUE(writer.finish(error)) << error;
        return file(name);
    };
    // The start frame is far beyond any integer.
    const std::string huge_range = forged("huge.mp4", "lumivera_frames", "99999999999999999999999-1");
    // "0-7" claims 8 frames while the file holds 7.
    const std::string wrong_count = forged("count.mp4", "lumivera_frames", "0-7");
    const std::string wild_fps = forged("fps.mp4", "lumivera_fps", "inf");

    struct Case {
        const char* what;
        std::vector<std::string> parts;
        std::string document;
        std::string named;    // in the one line
        std::string message;  // and what it says
    };
    const std::vector<std::string>& p = parts();
    // A missing part has no file to name, so the message names it as "part 2/3".
    const Case cases[] = {
        {"another document", {p[0], p[1], p[2]}, other_document, p[0], "a part of another document"},
        {"a part missing", {p[0], p[2]}, document(), "part 2/3", "is missing"},
        {"a part twice", {p[0], p[1], p[1], p[2]}, document(), p[1], "again"},
        {"other settings", {p[0], other_quality, p[2]}, document(), other_quality, "other settings"},
        {"not a part", {p[0], sound_video, p[2]}, document(), sound_video, "not a part of a render"},
        {"no such file", {p[0], file("nothing.mp4"), p[2]}, document(), file("nothing.mp4"), "no such file"},
        {"a frame range past any number", {huge_range, p[1], p[2]}, document(), huge_range, "not a part of a render"},
        {"frames that are not its range",
         {wrong_count, p[1], p[2]},
         document(),
         wrong_count,
         "holds 7 frames, not the 8"},
        {"a frame rate no render has", {wild_fps}, document(), wild_fps, "not a part of a render"},
    };
    for (const Case& c : cases) {
        // Every case writes to the same output path, which must not exist after a refusal.
        const std::string out = file("refused.mp4");
        const Outcome outcome = join(c.parts, out, c.document);
        EXPECT_EQ(outcome.code, 1) << c.what;
        EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << c.what << ": " << outcome.err;
        // rfind at position 0 checks that the line starts with the prefix.
        EXPECT_EQ(outcome.err.rfind("lumivera join: ", 0), 0u) << c.what << ": " << outcome.err;
        EXPECT_NE(outcome.err.find(c.named), std::string::npos) << c.what << ": " << outcome.err;
        EXPECT_NE(outcome.err.find(c.message), std::string::npos) << c.what << ": " << outcome.err;
        EXPECT_FALSE(fs::exists(out)) << c.what;
    }
}

TEST_F(SplitRenderTest, APartThatIsNotOneIsAUsageError)
{
    // Rejected values: a zero index, an index past the count, no slash, an empty half,
    // non-numbers, 10001 parts, and a negative index. Each exits with code 2 and names --part.
    for (const char* part : {"0/3", "4/3", "3", "/3", "1/", "a/b", "1/10001", "-1/2"}) {
        const Outcome outcome = render(file("bad-part.mp4"), part);
        EXPECT_EQ(outcome.code, 2) << part << ": " << outcome.err;
        EXPECT_NE(outcome.err.find("--part"), std::string::npos) << part << ": " << outcome.err;
    }
    // More parts than frames.
    const Outcome outcome = render(file("bad-part.mp4"), "5/23");
    EXPECT_EQ(outcome.code, 2) << outcome.err;
    EXPECT_NE(outcome.err.find("only 22 frames"), std::string::npos) << outcome.err;
}

}  // namespace split_render
}  // namespace lumivera
