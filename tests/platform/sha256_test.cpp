/*
 * Checks that the incremental Sha256 hasher gives known digests, whether the message is added
 * whole or in uneven pieces. It also checks that sha256_of_file hashes a file's bytes, and that
 * for a missing file it returns an empty string with the file's name in the error.
 */
#include "platform/sha256.h"

#include "support/temp_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumivera {
namespace sha256_digest {

std::span<const uint8_t> bytes(const std::string& text)
{
    // Views the string's bytes without copying them, so the view is valid only as long as the
    // string lives.
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// The published test vectors, fed whole and in uneven pieces that cross the 64-byte blocks.
TEST(Sha256, KnownDigestsWholeAndInPieces)
{
    struct Case {
        std::string message;
        const char* digest;
    };
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases) {
        Sha256 whole;
        whole.add(bytes(c.message));
        EXPECT_EQ(whole.hex(), c.digest) << c.message.size() << " bytes";
        Sha256 pieces;
        // The step runs 1, 4, 13, 40, 24 and on (step * 3 % 97 + 1), always between 1 and 97. Each
        // substr temporary lives until add has used it.
        for (size_t at = 0, step = 1; at < c.message.size(); at += step, step = step * 3 % 97 + 1)
            pieces.add(bytes(c.message.substr(at, step)));
        EXPECT_EQ(pieces.hex(), c.digest) << c.message.size() << " bytes in pieces";
    }
}

TEST(Sha256, OfAFileAndOfNoFile)
{
    test::TempDir dir;
    test::write_bytes(dir.file("abc"), {'a', 'b', 'c'});
    std::string error;
    EXPECT_EQ(sha256_of_file(dir.file("abc"), error),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // A missing file gives an empty digest, and the error names the file.
    EXPECT_EQ(sha256_of_file(dir.file("none"), error), "");
    EXPECT_NE(error.find("none"), std::string::npos);
}

}  // namespace sha256_digest
}  // namespace lumivera
