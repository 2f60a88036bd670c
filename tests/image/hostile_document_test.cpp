/*
 * Builds a small document once per test with run_build, from a JSON description of a two-picture
 * PNG sequence shown by an Image effect, then loads copies of its bytes through Document. The
 * tests load the intact bytes, every truncation, and every single-byte flip under three masks, and
 * check the result code of each load.
 */
#include "plugins/builtin_classes.h"
#include "cli/build.h"
#include "core/class_registry.h"
#include "platform/png_file.h"
#include "support/temp_files.h"
#include "timeline/document.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace lumivera {
namespace {

// A document with a two-picture sequence and an image effect that shows it, damaged in every
// way a byte can be: each load ends with a result code, never a crash or an overrun (the
// sanitizer build checks the latter).
class HostileDocumentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::vector<uint8_t> pixels(12 * 9 * 4);
        // The pixels get a varying pattern rather than a constant, so the images hold varied data.
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 97 + (i >> 3));
        std::string error;
        ASSERT_TRUE(write_png_file(dir_.file("a.png"), 12, 9, 32, pixels, RowOrder::kTopFirst, error)) << error;
        ASSERT_TRUE(
            write_png_file(dir_.file("b.png"), 9, 12, 8, std::span(pixels).first(108), RowOrder::kTopFirst, error));
        const nlohmann::json description = nlohmann::json::parse(R"({
            "files": [{"class_name": "PNG Image", "name": "seq", "pictures": [{"path": "a.png"}, {"path": "b.png"}]}],
            "devices": [{"name": "Gl Device Driver"}],
            "composition": {"name": "c", "layers": [{"name": "l", "segments": {"keys": [{"time": 0}, {"time": 100}]},
                "effects": [{"class_name": "Image", "name": "e", "segments": {"keys": [{"time": 0}, {"time": 100}]},
                    "groups": [{"name": "Attributes", "parameters": [{"name": "Image", "file": 0},
                        {"name": "Zoom speed", "value": 1.5}]}]}]}]}
        })");
        std::ofstream(dir_.file("d.json")) << description.dump();
        std::ostringstream err;
        // run_build returns 0 on success, and the error stream is shown if it does not.
        ASSERT_EQ(run_build({dir_.file("d.json"), dir_.file("d.dmo")}, err), 0) << err.str();
        bytes_ = test::read_bytes(dir_.file("d.dmo"));
        // The built-in classes are registered so that Document can resolve the class names in the
        // built file.
        register_builtin_classes(registry_);
    }

    // Writes the bytes to a file, loads it with a logger that discards its messages, and returns
    // the load's result code.
    int load(const std::vector<uint8_t>& bytes)
    {
        test::write_bytes(dir_.file("damaged.dmo"), bytes);
        Document document(registry_, [](std::string_view, std::string_view) {});
        return document.load(dir_.file("damaged.dmo"));
    }

    test::TempDir dir_;
    std::vector<uint8_t> bytes_;
    ClassRegistryC registry_;
};

TEST_F(HostileDocumentTest, TheIntactDocumentLoads)
{
    EXPECT_EQ(load(bytes_), 0);
}

TEST_F(HostileDocumentTest, EveryTruncationIsAResult)
{
    // Lengths run from 0 to one less than the full size, so every proper prefix, the empty file
    // included, must fail with a nonzero code.
    for (size_t length = 0; length < bytes_.size(); ++length) {
        const int r = load(std::vector<uint8_t>(bytes_.begin(), bytes_.begin() + ptrdiff_t(length)));
        EXPECT_NE(r, 0) << length;
    }
}

TEST_F(HostileDocumentTest, EveryDamagedByteIsAResult)
{
    // Each byte in turn is flipped with all bits, the top bit and the low bit.
    for (uint8_t flip : {uint8_t{0xFF}, uint8_t{0x80}, uint8_t{0x01}}) {
        for (size_t i = 0; i < bytes_.size(); ++i) {
            std::vector<uint8_t> damaged = bytes_;
            damaged[i] ^= flip;
            const int r = load(damaged);
            // A flip may still leave a loadable file, so 0 is allowed; any code outside 0 to 6
            // fails the test.
            EXPECT_GE(r, 0) << i;
            EXPECT_LE(r, 6) << i;
        }
    }
}

}  // namespace
}  // namespace lumivera
