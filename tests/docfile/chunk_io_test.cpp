/*
 * Writes and reads chunked documents with ChunkWriterC and ChunkReaderC, in a temporary folder for
 * each test. A document is the magic followed by chunks, each with a 12-byte header of id, version
 * and size, and chunks may nest. Results are codes: kOk, kEnd at the end of a level or file, and
 * failures that stick, so later calls repeat them, while open failures do not stick. Truncated and
 * malformed files check that each walk ends with a code and stays within the file. The reader's
 * patch lists, deferred settling and for_each_chunk are also checked.
 */
#include "docfile/chunk_reader.h"
#include "docfile/chunk_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace lumivera {
namespace {

namespace fs = std::filesystem;

class ChunkIoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder name joins the process id and the test name, so tests and concurrent runs do
        // not share files; TearDown deletes the folder.
        dir_ = fs::temp_directory_path() / ("lumivera_chunk_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string path(const char* name) const { return (dir_ / name).string(); }

    static std::vector<char> bytes_of(const std::string& file)
    {
        std::ifstream in(file, std::ios::binary);
        // Reads the whole file; a file that cannot be opened gives an empty vector.
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static void write_bytes(const std::string& file, const std::vector<char>& bytes)
    {
        std::ofstream out(file, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    // magic, chunk 0x10 {u32 7, chunk 0x11 {string "hi"}, chunk 0x12 {}}, chunk 0x20 {u32 9}
    std::string write_small_document()
    {
        const std::string file = path("small.dmo");
        ChunkWriterC writer;
        EXPECT_EQ(writer.open(file.c_str(), kDocumentMagic), kOk);
        writer.begin_chunk(0x10, 1);
        writer.write_value(uint32_t{7});
        writer.begin_chunk(0x11, 2);
        writer.write_string("hi");
        writer.end_chunk();
        writer.begin_chunk(0x12, 3);
        writer.end_chunk();
        writer.end_chunk();
        writer.begin_chunk(0x20, 4);
        writer.write_value(uint32_t{9});
        EXPECT_EQ(writer.end_chunk(), kOk);
        writer.close();
        EXPECT_EQ(writer.get_error(), kOk);
        return file;
    }

    fs::path dir_;
};

// Holds one chunk as read back, and the defaulted == compares whole trees.
struct Node {
    uint32_t id, version, size;
    std::vector<Node> children;
    bool operator==(const Node&) const = default;
};

// Reads a chunk level as a tree: chunks whose id has bit 0 clear hold nested chunks after a u32
// (0x10) or nothing (0x12); others hold data that is skipped.
int read_level(ChunkReaderC& reader, std::vector<Node>& out)
{
    int r;
    // The loop runs until open_chunk stops answering kOk, which at a level's end is kEnd, and that
    // code is what the walk returns.
    while ((r = reader.open_chunk()) == kOk) {
        Node node{reader.get_chunk_id(), reader.get_chunk_version(), reader.get_chunk_size(), {}};
        if (node.id == 0x10) {
            uint32_t value = 0;
            reader.read_value(value);
            // The nested level ends with kEnd, which has to pass is_success, or the outer walk
            // would stop after 0x10 and miss 0x20. A real failure is returned at once.
            if (int nested = read_level(reader, node.children); !is_success(nested)) return nested;
        }
        out.push_back(node);
        // Closing skips whatever was not read, and a failing close ends the level with its code.
        r = reader.close_chunk();
        if (r != kOk) break;
    }
    return r;
}

TEST_F(ChunkIoTest, WritingThenReadingGivesTheSameTree)
{
    const std::string file = write_small_document();
    ChunkReaderC reader;
    ASSERT_EQ(reader.open(file.c_str(), kDocumentMagic), kOk);
    // The size is 14 bytes of magic, then a 12-byte header for each chunk, plus 0x10's u32 (4),
    // "hi" in 0x11 (4) and 0x20's u32 (4); the empty 0x12 adds only its header.
    EXPECT_EQ(reader.get_file_size(), 14u + 12 + 4 + 12 + 4 + 12 + 12 + 4);
    std::vector<Node> tree;
    EXPECT_EQ(read_level(reader, tree), kEnd);
    // Reported sizes leave out the chunk's own header. 0x10 holds its u32 (4), 0x11 with its
    // header and string (12 + 4 = 16), and the empty 0x12's header (12).
    const std::vector<Node> expected{
        {0x10, 1, 4 + 16 + 12, {{0x11, 2, 4, {}}, {0x12, 3, 0, {}}}},
        {0x20, 4, 4, {}},
    };
    EXPECT_EQ(tree, expected);
    // The last chunk ended exactly at the end of the file: every operation now answers 1.
    EXPECT_EQ(reader.get_error(), kEnd);
    EXPECT_EQ(reader.open_chunk(), kEnd);
    uint32_t value;
    EXPECT_EQ(reader.read_value(value), kEnd);
}

TEST_F(ChunkIoTest, EmptyChunkAndStringsRoundTrip)
{
    const std::string file = path("strings.dmo");
    ChunkWriterC writer;
    ASSERT_EQ(writer.open(file.c_str(), kDocumentMagic), kOk);
    writer.begin_chunk(1, 0);
    writer.write_string("");
    // 65535 characters is the longest string that writes; 65536 fails further down.
    writer.write_string(std::string(65535, 'x'));
    // Cut to kMaxNameLength, the 300 characters are stored as 255.
    writer.write_string_cut(std::string(300, 'n'), kMaxNameLength);
    writer.end_chunk();
    writer.close();

    ChunkReaderC reader;
    ASSERT_EQ(reader.open(file.c_str(), kDocumentMagic), kOk);
    ASSERT_EQ(reader.open_chunk(), kOk);
    std::string text = "previous";
    // Reading into a std::string replaces its old text, so the empty string clears "previous".
    EXPECT_EQ(reader.read_string(text, 256), kOk);
    EXPECT_EQ(text, "");
    std::vector<char> big(65536);
    // 65536 bytes hold the 65535 characters and the terminator.
    EXPECT_EQ(reader.read_string(big.data(), big.size()), kOk);
    EXPECT_EQ(std::string(big.data()).size(), 65535u);
    EXPECT_EQ(reader.read_string(text, 256), kOk);
    EXPECT_EQ(text.size(), 255u);
    // Entering a chunk with no more nested chunks ends its level at once.
    EXPECT_EQ(reader.open_chunk(), kEnd);
}

TEST_F(ChunkIoTest, StringLongerThanItsBufferIsAStickyReadError)
{
    const std::string file = path("long.dmo");
    ChunkWriterC writer;
    writer.open(file.c_str(), kDocumentMagic);
    writer.begin_chunk(1, 0);
    writer.write_string(std::string(256, 'a'));
    writer.end_chunk();
    writer.close();

    ChunkReaderC reader;
    ASSERT_EQ(reader.open(file.c_str(), kDocumentMagic), kOk);
    ASSERT_EQ(reader.open_chunk(), kOk);
    char buffer[256];
    // 256 characters need 257 bytes with the terminator, so the read fails, and that failure is
    // repeated by the calls after it.
    EXPECT_EQ(reader.read_string(buffer, sizeof buffer), kReadError);
    EXPECT_EQ(reader.get_error(), kReadError);
    EXPECT_EQ(reader.close_chunk(), kReadError);
    EXPECT_EQ(reader.open_chunk(), kReadError);
}

TEST_F(ChunkIoTest, OpenFailures)
{
    ChunkReaderC reader;
    EXPECT_EQ(reader.open(path("missing.dmo").c_str(), kDocumentMagic), kNotOpen);

    write_bytes(path("wrong.dmo"), {'T', 'A', 'V', 'R', 'O', '|', 'L', 'U', 'M', 'I', 'V', 'E', 'R', 'B'});
    // A file whose first bytes differ from kDocumentMagic is refused with kWrongMagic.
    EXPECT_EQ(reader.open(path("wrong.dmo").c_str(), kDocumentMagic), kWrongMagic);
    EXPECT_EQ(reader.get_position(), 0u);  // no file left open
    EXPECT_EQ(reader.get_error(), kOk);    // open failures are not sticky

    const std::string file = write_small_document();
    ASSERT_EQ(reader.open(file.c_str(), kDocumentMagic), kOk);
    EXPECT_EQ(reader.open(file.c_str(), kDocumentMagic), kNotOpen);  // already open

    ChunkReaderC closed;
    EXPECT_EQ(closed.open_chunk(), kNotOpen);
    EXPECT_EQ(closed.close_chunk(), kNotOpen);
    EXPECT_EQ(closed.get_chunk_size(), 0u);
}

TEST_F(ChunkIoTest, HeaderEdgeCases)
{
    const std::vector<char> magic(kDocumentMagic.begin(), kDocumentMagic.end());
    auto with_header = [&](uint32_t size) {
        std::vector<char> bytes = magic;
        const uint32_t header[3] = {0x1000, 1, size};
        bytes.insert(bytes.end(), reinterpret_cast<const char*>(header), reinterpret_cast<const char*>(header) + 12);
        return bytes;
    };

    // Only the magic: the header read is short (5, state unchanged), and then the end-of-file
    // indicator is set, so the next attempt answers 2.
    write_bytes(path("magic.dmo"), magic);
    ChunkReaderC only_magic;
    ASSERT_EQ(only_magic.open(path("magic.dmo").c_str(), kDocumentMagic), kOk);
    EXPECT_EQ(only_magic.open_chunk(), kReadError);
    EXPECT_EQ(only_magic.get_error(), kOk);
    EXPECT_EQ(only_magic.open_chunk(), kEndOfFile);

    // A size below the header's own is malformed.
    write_bytes(path("eleven.dmo"), with_header(11));
    ChunkReaderC eleven;
    ASSERT_EQ(eleven.open(path("eleven.dmo").c_str(), kDocumentMagic), kOk);
    // Unlike the short header read above, a malformed size sets the sticky error.
    EXPECT_EQ(eleven.open_chunk(), kReadError);
    EXPECT_EQ(eleven.get_error(), kReadError);

    // A chunk claiming far more than the file holds: skipping it ends the file cleanly, while
    // the bytes-left query never reaches beyond the file.
    write_bytes(path("huge.dmo"), with_header(0xFFFFFFF0u));
    ChunkReaderC huge;
    ASSERT_EQ(huge.open(path("huge.dmo").c_str(), kDocumentMagic), kOk);
    ASSERT_EQ(huge.open_chunk(), kOk);
    // get_bytes_left is capped at the end of the file, so it answers 0 here, and a count check
    // then fails.
    EXPECT_EQ(huge.get_bytes_left(), 0u);
    // A failing check records its message and sets kReadError.
    EXPECT_FALSE(huge.check_count(1, 4, "too many keys"));
    EXPECT_EQ(huge.get_error(), kReadError);
    ASSERT_EQ(huge.get_error_message_count(), 1);
    EXPECT_STREQ(huge.get_error_message(0), "too many keys");
}

TEST_F(ChunkIoTest, SkippingATruncatedLastChunkEndsTheFile)
{
    std::vector<char> bytes = bytes_of(write_small_document());
    bytes.resize(bytes.size() - 2);  // cut inside chunk 0x20
    write_bytes(path("cut.dmo"), bytes);
    ChunkReaderC reader;
    ASSERT_EQ(reader.open(path("cut.dmo").c_str(), kDocumentMagic), kOk);
    ASSERT_EQ(reader.open_chunk(), kOk);
    ASSERT_EQ(reader.close_chunk(), kOk);
    ASSERT_EQ(reader.open_chunk(), kOk);
    // Closing the truncated chunk 0x20 still answers kOk, and the reader then reports kEnd as if
    // the file had ended normally.
    EXPECT_EQ(reader.close_chunk(), kOk);
    EXPECT_EQ(reader.get_error(), kEnd);
}

TEST_F(ChunkIoTest, EveryTruncationEndsWithAResultCode)
{
    const std::vector<char> bytes = bytes_of(write_small_document());
    // Each prefix of the document is tried, from empty to one byte short. Prefixes shorter than
    // the magic are refused at open, and the others must end the walk with one of three codes
    // while the position stays within the file.
    for (size_t length = 0; length < bytes.size(); ++length) {
        SCOPED_TRACE(length);
        write_bytes(path("cut.dmo"), std::vector<char>(bytes.begin(), bytes.begin() + long(length)));
        ChunkReaderC reader;
        const int opened = reader.open(path("cut.dmo").c_str(), kDocumentMagic);
        if (length < kDocumentMagic.size()) {
            EXPECT_EQ(opened, kWrongMagic);
            continue;
        }
        ASSERT_EQ(opened, kOk);
        std::vector<Node> tree;
        const int r = read_level(reader, tree);
        EXPECT_TRUE(r == kEnd || r == kReadError || r == kEndOfFile) << r;
        EXPECT_LE(reader.get_position(), bytes.size());
    }
}

TEST_F(ChunkIoTest, WriterErrorsAreSticky)
{
    ChunkWriterC closed;
    // A writer that was never opened answers kNotOpen.
    EXPECT_EQ(closed.begin_chunk(1, 1), kNotOpen);
    EXPECT_EQ(closed.write_value(1), kNotOpen);

    ChunkWriterC writer;
    ASSERT_EQ(writer.open(path("w.dmo").c_str(), kDocumentMagic), kOk);
    // end_chunk with no chunk open fails, and the later calls repeat that failure.
    EXPECT_EQ(writer.end_chunk(), kWriteFailed);
    EXPECT_EQ(writer.get_error(), kWriteFailed);
    EXPECT_EQ(writer.begin_chunk(1, 1), kWriteFailed);
    EXPECT_EQ(writer.write_string("x"), kWriteFailed);

    ChunkWriterC unwritable;
    // A folder that does not exist makes open fail, and that failure sticks.
    EXPECT_EQ(unwritable.open((dir_ / "no" / "such" / "dir.dmo").c_str(), kDocumentMagic), kNotOpen);
    EXPECT_EQ(unwritable.get_error(), kNotOpen);

    ChunkWriterC too_long;
    ASSERT_EQ(too_long.open(path("t.dmo").c_str(), kDocumentMagic), kOk);
    too_long.begin_chunk(1, 1);
    EXPECT_EQ(too_long.write_string(std::string(65536, 'x')), kWriteFailed);
}

TEST_F(ChunkIoTest, PatchesAndDeferredReferencesAreKeptInOrder)
{
    ChunkReaderC reader(this);
    EXPECT_EQ(reader.get_context(), this);
    FileHandleC* slots[2] = {};
    // Patches and deferred references keep the order they were added in, not the order of their
    // indexes, and an index past the end gives null.
    reader.add_file_handle_patch(&slots[1], 4);
    reader.add_file_handle_patch(&slots[0], 2);
    reader.add_deferred_reference(slots, 77, 3);
    ASSERT_EQ(reader.get_file_handle_patch_count(), 2);
    EXPECT_EQ(reader.get_file_handle_patch_target(0), &slots[1]);
    EXPECT_EQ(reader.get_file_handle_patch_index(1), 2);
    EXPECT_EQ(reader.get_file_handle_patch_target(2), nullptr);
    ASSERT_EQ(reader.get_deferred_reference_count(), 1);
    EXPECT_EQ(reader.get_deferred_reference_object(0), static_cast<void*>(slots));
    EXPECT_EQ(reader.get_deferred_reference_value(0), 77u);
    EXPECT_EQ(reader.get_deferred_reference_index(0), 3);
    EXPECT_EQ(reader.get_error_message(0), nullptr);
}

TEST_F(ChunkIoTest, SettlingRunsAtOnceOrOncePerObjectAtTheEndOfADocument)
{
    ChunkReaderC reader;
    std::vector<std::string> log;
    const int first = 0;
    const int second = 0;
    // Before defer_settling, settle runs its action at once.
    reader.settle(&first, [&] { log.push_back("at once"); });
    EXPECT_EQ(log, (std::vector<std::string>{"at once"}));

    reader.defer_settling();
    // While settling is deferred, only the first action given for an object is kept.
    // settle_deferred runs one action per object, in the order the objects first appeared, so
    // "first 1" and "first 2" do not run.
    for (int i = 0; i < 3; ++i) reader.settle(&first, [&, i] { log.push_back("first " + std::to_string(i)); });
    reader.settle(&second, [&] { log.push_back("second"); });
    EXPECT_EQ(log.size(), 1u);
    reader.settle_deferred();
    EXPECT_EQ(log, (std::vector<std::string>{"at once", "first 0", "second"}));
    // After settle_deferred, settling runs at once again.
    reader.settle(&first, [&] { log.push_back("after"); });
    EXPECT_EQ(log.back(), "after");
}

// The one walk every loader runs: each chunk of the level reaches the handler with its id and
// version, the level's end answers kEnd, and the first failing result ends the walk.
TEST_F(ChunkIoTest, ChunkWalkVisitsTheLevelAndStopsAtTheFirstFailure)
{
    const std::string file = write_small_document();
    struct Case {
        const char* name;
        uint32_t failing_id;  // the chunk whose handler fails; 0 for none
        int expected;
        std::vector<uint32_t> visited;
    };
    for (const Case& c : std::vector<Case>{{"whole level", 0, kEnd, {0x11, 0x12}},
                                           {"failure ends the walk", 0x11, kReadError, {0x11}}}) {
        SCOPED_TRACE(c.name);
        ChunkReaderC reader;
        ASSERT_EQ(reader.open(file.c_str(), kDocumentMagic), kOk);
        ASSERT_EQ(reader.open_chunk(), kOk);
        uint32_t value = 0;
        reader.read_value(value);
        std::vector<uint32_t> visited;
        int closes = 0;
        // for_each_chunk opens each chunk of the current level and calls the handler with its id
        // and version. It calls the close callback after each visited chunk, the failing one
        // included.
        const int result = for_each_chunk(
            reader,
            [&](uint32_t id, uint32_t version) -> int {
                visited.push_back(id);
                // 0x11 was written with version 2 and 0x12 with version 3, so version is id - 0x10
                // + 1.
                EXPECT_EQ(version, id - 0x10 + 1);
                return id == c.failing_id ? reader.fail("refused") : int(kOk);
            },
            [&] { ++closes; });
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(visited, c.visited);
        EXPECT_EQ(closes, int(c.visited.size()));
        if (c.failing_id != 0) {
            ASSERT_EQ(reader.get_error_message_count(), 1);
            EXPECT_STREQ(reader.get_error_message(0), "refused");
            EXPECT_EQ(reader.open_chunk(), kReadError);  // errors are sticky
        }
    }
}

}  // namespace
}  // namespace lumivera
