/*
 * Tests the path from a JSON description through the build command into a document, and back out
 * through the inspect command. The fixture writes three PNG files and a description naming them,
 * runs the build and inspect commands in the same process, and captures their messages. The first
 * test loads the built document and checks each picture's pixels and sizes. The second extracts
 * the pictures and rebuilds from inspect's own JSON, expecting an identical file. The third checks
 * that rejected descriptions fail with a message that names the faulty entry or file.
 */
#include "cli/build.h"
#include "cli/inspect.h"

#include "plugins/builtin_classes.h"
#include "core/class_registry.h"
#include "platform/png_file.h"
#include "plugins/image/png_image.h"
#include "support/temp_files.h"
#include "timeline/document.h"
#include "timeline/file_handle.h"
#include "timeline/file_list.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace lumivera {
namespace {

// Makes a deterministic test picture of width x height pixels of `bytes` each, varied by `seed`.
std::vector<uint8_t> pattern(int width, int height, int bytes, int seed)
{
    std::vector<uint8_t> pixels(size_t(width * height * bytes));
    // For example, pattern(5, 3, 4, 1) gives 60 bytes, where byte i is (23 i + 71) mod 256: 71,
    // 94, 117 and so on.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 23 + size_t(seed) * 71);
    return pixels;
}

class PictureAssetsTest : public ::testing::Test {
protected:
    // Writes three pictures of different depths, 32, 24 and 8 bits, one of them in a subfolder.
    // This lets the relative paths in a description be tested.
    void SetUp() override
    {
        std::filesystem::create_directories(dir_.file("art"));
        write_png(dir_.file("logo.png"), 5, 3, 32, logo_);
        write_png(dir_.file("art/photo.png"), 3, 3, 24, photo_);
        write_png(dir_.file("mask.png"), 4, 2, 8, mask_);
    }
    static void write_png(const std::string& path, int width, int height, int bits, const std::vector<uint8_t>& pixels)
    {
        std::string error;
        ASSERT_TRUE(write_png_file(path, width, height, bits, pixels, RowOrder::kTopFirst, error)) << error;
    }
    // Writes a complete description around `files`, with one device and a composition, and returns
    // the path of the written file. Each call overwrites the same description.json.
    std::string describe(const nlohmann::json& files) const
    {
        const nlohmann::json description = {
            {"files", files},
            {"devices", nlohmann::json::array({{{"name", "Gl Device Driver"}}})},
            {"composition", {{"name", "pictures"}}},
        };
        const std::string path = dir_.file("description.json");
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the path is returned.
        std::ofstream(path) << description.dump(2);
        return path;
    }
    // Runs the build command as its command line would, with the description and output paths. It
    // returns the exit code and puts everything it printed into `err`.
    int build(const std::string& description, const std::string& output, std::string& err)
    {
        std::ostringstream messages;
        const int code = run_build({description, output}, messages);
        err = messages.str();
        return code;
    }
    // Runs the inspect command on `document` and parses what it printed as JSON. When
    // `extract_dir` is set, the pictures are also written out there.
    nlohmann::json inspect(const std::string& document, const std::string& extract_dir = {})
    {
        std::ostringstream out, err;
        InspectOptions options{document, true, false, {}, extract_dir};
        EXPECT_EQ(run_inspect(options, out, err), 0) << err.str();
        return nlohmann::json::parse(out.str());
    }

    test::TempDir dir_;
    // Each buffer matches the size of the file written in SetUp: 5*3*4 = 60, 3*3*3 = 27 and 4*2*1
    // = 8 bytes.
    const std::vector<uint8_t> logo_ = pattern(5, 3, 4, 1);
    const std::vector<uint8_t> photo_ = pattern(3, 3, 3, 2);
    const std::vector<uint8_t> mask_ = pattern(4, 2, 1, 3);
};

// Two entries. The first holds two pictures, and the second gives only a path for its picture. The
// photo's explicit width, height and depth equal the file's real ones, so the build accepts them.
const nlohmann::json kFiles = nlohmann::json::parse(R"([
    {"class_name": "PNG Image", "name": "logo.png",
     "pictures": [{"path": "logo.png"}, {"path": "art/photo.png", "width": 3, "height": 3, "bits_per_pixel": 24}]},
    {"class_name": "PNG Image", "name": "mask", "pictures": [{"path": "mask.png"}]}
])");

TEST_F(PictureAssetsTest, BuildStoresPicturesBottomRowFirst)
{
    const std::string document = dir_.file("pictures.dmo");
    std::string err;
    ASSERT_EQ(build(describe(kFiles), document, err), 0) << err;

    ClassRegistryC registry;
    register_builtin_classes(registry);
    Document loaded(registry);
    ASSERT_EQ(loaded.load(document), 0) << loaded.get_failure_report();
    auto* logo = dynamic_cast<PngImageC*>(loaded.get_file_list().get_file(0)->get_importable());
    ASSERT_NE(logo, nullptr);
    ASSERT_EQ(logo->get_picture_count(), 2);
    EXPECT_STREQ(logo->get_file_name(), "logo.png");
    // Decoded pictures come back with their rows in reverse order from the PNG, so the expected
    // logo is flipped. For this 5 x 3 picture, row 2 comes first.
    std::vector<uint8_t> upright = logo_;
    flip_rows(upright, 5, 3, 4);
    EXPECT_EQ(logo->decode_picture(0), upright);
    EXPECT_EQ(logo->get_picture(1)->bits_per_pixel, 24);

    // Inspect reports each picture's size and depth in build order, whether or not the description
    // gave them.
    const nlohmann::json json = inspect(document);
    EXPECT_EQ(json["files"][0]["pictures"], nlohmann::json::parse(R"([
        {"width": 5, "height": 3, "bits_per_pixel": 32}, {"width": 3, "height": 3, "bits_per_pixel": 24}])"));
    EXPECT_EQ(json["files"][1]["pictures"],
              nlohmann::json::parse(R"([{"width": 4, "height": 2, "bits_per_pixel": 8}])"));
}

TEST_F(PictureAssetsTest, ExtractedPicturesBuildTheSameDocumentAgain)
{
    const std::string document = dir_.file("pictures.dmo");
    std::string err;
    ASSERT_EQ(build(describe(kFiles), document, err), 0) << err;
    const std::string out_dir = dir_.file("extracted");
    // The extract directory makes inspect write each picture as a PNG and put its path into the
    // JSON.
    const nlohmann::json json = inspect(document, out_dir);

    // The files are the pictures as they were given, top row first.
    struct Case {
        int entry, picture;
        const std::vector<uint8_t>* pixels;
    };
    // Each case names a file entry, a picture within it, and the original pixels expected back.
    // The extracted files are top row first again.
    for (const Case& c : {Case{0, 0, &logo_}, Case{0, 1, &photo_}, Case{1, 0, &mask_}}) {
        const std::string path = json["files"][c.entry]["pictures"][c.picture]["path"];
        PngPicture picture;
        std::string error;
        ASSERT_TRUE(read_png_file(path, picture, error)) << error;
        EXPECT_EQ(picture.pixels, *c.pixels) << path;
    }

    // inspect --json with --extract is a description: it builds the same pictures.
    const std::string again = dir_.file("again.json");
    // Inspect's JSON is written out unchanged and used as a description. Its picture paths point
    // at the extracted files.
    std::ofstream(again) << json.dump();
    const std::string rebuilt = dir_.file("rebuilt.dmo");
    ASSERT_EQ(build(again, rebuilt, err), 0) << err;
    EXPECT_EQ(inspect(rebuilt)["files"], inspect(document)["files"]);
    // A byte-equal file shows that extraction and rebuilding lose nothing, not even the picture
    // order.
    EXPECT_EQ(test::read_bytes(rebuilt), test::read_bytes(document));
}

TEST_F(PictureAssetsTest, RefusedPicturesNameTheirPlace)
{
    // A file with a .png name whose content is not a PNG.
    std::ofstream(dir_.file("text.png")) << "not a picture";
    struct Case {
        const char* entry;
        const char* message;
    };
    // Each case pairs a rejected entry with a piece of text that must appear in the messages.
    // Errors in the description name their JSON path, such as files[0].pictures[0].width. A file
    // that cannot be read as a picture is named by its path. An unknown key is named by the key
    // itself.
    const Case cases[] = {
        {R"({"class_name": "PNG Image", "pictures": [{"path": "missing.png"}]})", "files[0].pictures[0].path"},
        {R"({"class_name": "PNG Image", "pictures": [{"path": "text.png"}]})", "text.png"},
        {R"({"class_name": "PNG Image", "pictures": [{"path": "logo.png", "width": 6}]})",
         "files[0].pictures[0].width"},
        {R"({"class_name": "PNG Image", "pictures": [{"path": "logo.png", "colour": 1}]})", "colour"},
        {R"({"class_name": "PNG Image", "pictures": {"path": "logo.png"}})", "files[0].pictures"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        std::string err;
        const std::string description = describe(nlohmann::json::array({nlohmann::json::parse(c.entry)}));
        // Exit code 1 marks a refused build. Every case writes to the same output path.
        EXPECT_EQ(build(description, dir_.file("refused.dmo"), err), 1);
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
}

}  // namespace
}  // namespace lumivera
