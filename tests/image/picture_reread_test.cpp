// Loaded pictures keep their pixels, not their compressed blocks: saves and new uploads read the
// blocks again from the document file, and a file changed on disk since the load is refused.

#include "plugins/builtin_classes.h"
#include "core/class_registry.h"
#include "core/device_context.h"
#include "gldevice/gl_device_driver.h"
#include "plugins/image/lzo_block.h"
#include "plugins/image/png_image.h"
#include "support/headless_gl.h"
#include "support/temp_files.h"
#include "support/test_classes.h"
#include "timeline/demo_interface.h"
#include "timeline/document.h"
#include "timeline/file_handle.h"
#include "timeline/file_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace lumivera {
namespace {

void quiet(std::string_view, std::string_view) {}

std::vector<uint8_t> noise(size_t n, uint32_t seed)
{
    std::vector<uint8_t> data(n);
    for (uint8_t& byte : data) {
        seed = seed * 1664525u + 1013904223u;
        byte = uint8_t(seed >> 24);
    }
    return data;
}

class PictureRereadTest : public test::RendererTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gl_);
        register_builtin_classes(registry_);
        devices_.add(device_);
        // A noisy picture (its block is as large as its pixels) and a smooth one.
        pixels_ = {noise(64 * 32 * 3, 7), std::vector<uint8_t>(16 * 16 * 4, 0x5A)};
        Document document(registry_, quiet);
        auto* image = new PngImageC();
        image->set_file_name("photos");
        ASSERT_TRUE(image->add_picture(64, 32, 24, pixels_[0]));
        ASSERT_TRUE(image->add_picture(16, 16, 32, pixels_[1]));
        document.get_file_list().add_file(image, nullptr);
        document.get_device_context().add(new GlDeviceDriver());
        ASSERT_EQ(document.save(source_), kOk);
        original_ = test::read_bytes(source_);
    }

    // Loads the source and uploads its pictures, which frees their pixels: from then on only the
    // document file has them.
    PngImageC* load_and_upload(Document& document)
    {
        EXPECT_EQ(document.load(source_), kOk) << document.get_failure_report();
        auto* image = dynamic_cast<PngImageC*>(document.get_file_list().get_file(0)->get_importable());
        if (!image) return nullptr;
        image->initialise(1, &demo_);
        EXPECT_EQ(image->get_pixels(), nullptr);
        for (int i = 0; i < image->get_picture_count(); ++i) EXPECT_FALSE(image->get_picture(i)->block->is_held());
        return image;
    }

    // The device loses its textures and the pictures are uploaded again.
    void upload_again(PngImageC& image)
    {
        device_->set_state(2);
        image.initialise(2, nullptr);
        device_->set_state(0);
        image.initialise(1, nullptr);
        for (int i = 0; i < image.get_picture_count(); ++i) EXPECT_NE(image.get_picture(i)->texture, 0u);
    }

    size_t files_in_folder() const
    {
        const auto folder = std::filesystem::path(source_).parent_path();
        return size_t(std::distance(std::filesystem::directory_iterator(folder), {}));
    }

    // The GL context the pictures upload into, current while the fixture lives.
    test::DevicePtr gl_ = open_device(64, 64, 64.0f, 64.0f);
    ClassRegistryC registry_;
    test::TestGraphicsDeviceC* device_ = new test::TestGraphicsDeviceC();
    DeviceContextC devices_;
    DemoInterfaceC demo_{nullptr, nullptr, &devices_, nullptr};
    test::TempDir dir_;
    std::string source_ = dir_.file("source.dmo");
    std::vector<std::vector<uint8_t>> pixels_;
    std::vector<uint8_t> original_;
};

TEST_P(PictureRereadTest, SavesAndDecodesFromTheDocumentFileAfterTheUpload)
{
    Document loaded(registry_, quiet);
    PngImageC* image = load_and_upload(loaded);
    ASSERT_NE(image, nullptr);

    const std::string copy = dir_.file("copy.dmo");
    ASSERT_EQ(loaded.save(copy), kOk) << loaded.get_failure_report();
    EXPECT_EQ(test::read_bytes(copy), original_);

    // A save over the file it reads from replaces that file whole, leaves nothing beside it, and
    // the pictures still read from what was loaded.
    ASSERT_EQ(loaded.save(source_), kOk) << loaded.get_failure_report();
    EXPECT_EQ(test::read_bytes(source_), original_);
    EXPECT_EQ(files_in_folder(), 2u);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(image->decode_picture(i), pixels_[size_t(i)]) << i;
    upload_again(*image);
    ASSERT_EQ(loaded.save(copy), kOk);
    EXPECT_EQ(test::read_bytes(copy), original_);
}

TEST_P(PictureRereadTest, ADocumentChangedOnDiskIsRefusedWithAMessage)
{
    const std::vector<uint8_t> block = compress_lzo_block(pixels_[0]);
    const auto block_at = std::search(original_.begin(), original_.end(), block.begin(), block.end());
    ASSERT_NE(block_at, original_.end());
    const size_t middle_of_block = size_t(block_at - original_.begin()) + block.size() / 2;

    struct Case {
        const char* what;
        std::function<void(const std::string&)> change;
        bool still_loaded;   // the file that was loaded is still there to read
        bool second_intact;  // the smooth picture's block, after the noisy one, is unchanged
    };
    const std::vector<Case> cases = {
        {"a byte of a block changed in place",
         [&](const std::string& path) {
             std::vector<uint8_t> bytes = original_;
             bytes[middle_of_block] ^= 0x40;
             test::write_bytes(path, bytes);
         },
         false, true},
        {"cut short in place",
         [&](const std::string& path) {
             test::write_bytes(path,
                               std::vector<uint8_t>(original_.begin(), original_.begin() + ptrdiff_t(middle_of_block)));
         },
         false, false},
        {"replaced by another file of that name",
         [&](const std::string& path) {
             test::write_bytes(path + ".new", std::vector<uint8_t>(100, 1));
             std::filesystem::rename(path + ".new", path);
         },
         true, true},
        {"removed", [](const std::string& path) { std::filesystem::remove(path); }, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::write_bytes(source_, original_);
        Document loaded(registry_, quiet);
        PngImageC* image = load_and_upload(loaded);
        ASSERT_NE(image, nullptr);
        c.change(source_);
        const std::vector<uint8_t> changed = test::read_bytes(source_);

        const std::string copy = dir_.file("copy.dmo");
        std::string problem;
        if (c.still_loaded) {
            ASSERT_EQ(loaded.save(copy), kOk) << loaded.get_failure_report();
            EXPECT_EQ(test::read_bytes(copy), original_);
            EXPECT_EQ(image->decode_picture(0, &problem), pixels_[0]);
            EXPECT_EQ(problem, "");
        } else {
            EXPECT_EQ(loaded.save(copy), kWriteFailed);
            EXPECT_NE(loaded.get_failure_report().find("PNG Image: a picture of 64 x 32 x 24bit cannot be saved: " +
                                                       source_ + " changed on disk since it was loaded."),
                      std::string::npos)
                << loaded.get_failure_report();
            // Saved over itself: refused, and the file stays as it was changed.
            EXPECT_EQ(loaded.save(source_), kWriteFailed);
            EXPECT_EQ(test::read_bytes(source_), changed);
            EXPECT_TRUE(image->decode_picture(0, &problem).empty());
            EXPECT_NE(problem.find("changed on disk"), std::string::npos) << problem;
        }
        // Each picture is checked on its own.
        problem.clear();
        EXPECT_EQ(image->decode_picture(1, &problem).empty(), !c.second_intact) << problem;
        // Uploading again makes textures either way; a picture that cannot be read gets no image,
        // and the run's own voice says so.
        std::vector<std::string> said;
        demo_.set_message_box([&](std::string_view caption, std::string_view text) {
            said.push_back(std::string(caption) + ": " + std::string(text));
        });
        upload_again(*image);
        demo_.set_message_box(nullptr);
        ASSERT_EQ(said.empty(), c.still_loaded) << (said.empty() ? "" : said.front());
        if (!said.empty()) {
            EXPECT_EQ(said.front().rfind("PNG Image: a picture of 64 x 32 x 24bit cannot be shown again: ", 0), 0u)
                << said.front();
        }
        std::filesystem::remove(copy);
        EXPECT_LE(files_in_folder(), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(Renderers, PictureRereadTest, test::kRenderers, test::renderer_name_of);

}  // namespace
}  // namespace lumivera
