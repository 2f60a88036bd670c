/*
 * Tests loading a document from chunked files: each file is the document magic followed by chunks
 * that a ChunkWriterC writes as id, version and body, nesting by writing chunks inside a body.
 * Helpers write the top-level kinds the tests use: file entries (0x1000), compositions (0x2000),
 * text (0x4000) and the default device (0x5000). Loaded pairs a Document over a registry of test
 * classes with the boxes that document shows. The tests check three outcomes separately: the
 * load's result, the failure report built while chunks are read, and the boxes shown for failures
 * at open or for a missing device.
 */
#include "core/class_registry.h"
#include "core/device_context.h"
#include "support/temp_files.h"
#include "support/test_classes.h"
#include "timeline/composition.h"
#include "timeline/document.h"
#include "timeline/file_handle.h"
#include "timeline/file_list.h"
#include "timeline/layer.h"
#include "timeline/time_segment_list.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace lumivera {
namespace {

using test::TempDir;
using test::TestImportableC;

// A document under test with the boxes it showed.
struct Loaded {
    // The test classes are registered before anything is loaded; with false, the document has no
    // default device class to fall back on, as NoDeviceAndNoDefaultClass shows.
    explicit Loaded(bool with_device = true) { test::register_test_classes(registry, with_device); }
    // registry and boxes come before document because members are constructed in declaration
    // order, and the document receives a reference to the registry and a callback that writes into
    // boxes when it is built.
    ClassRegistryC registry;
    std::vector<std::string> boxes;
    // Each box the document shows is kept as one string, "caption: text", so a caption of Load
    // Error with text Cannot open file for input. becomes "Load Error: Cannot open file for
    // input.", which the tests compare whole.
    Document document{registry, [this](std::string_view caption, std::string_view text) {
                          boxes.push_back(std::string(caption) + ": " + std::string(text));
                      }};
};

using Fill = std::function<void(ChunkWriterC&)>;

void write_document(const std::string& path, const Fill& fill)
{
    ChunkWriterC writer;
    ASSERT_EQ(writer.open(path.c_str(), kDocumentMagic), kOk);
    fill(writer);
    writer.close();
    ASSERT_EQ(writer.get_error(), kOk);
}

// Writes one chunk: begin_chunk writes the header with id and version, fill writes the body, and
// end_chunk closes it. Calling it inside fill nests chunks, as the unknown-effect case does three
// levels deep.
void write_chunk(ChunkWriterC& writer, uint32_t id, uint32_t version, const Fill& fill)
{
    writer.begin_chunk(id, version);
    fill(writer);
    writer.end_chunk();
}

// A file entry in the 0x10001 layout: a flags word, the parent index, the class id and the name,
// then the importable's own saved data. A parent of -1 puts the entry at the top; reference is the
// index of another entry the importable points to, with -1 for none.
void write_file_entry(ChunkWriterC& writer, const char* name, int32_t reference = -1, int32_t parent = -1,
                      ClassId class_id = test::kTestImportableClassId)
{
    write_chunk(writer, 0x1000, 0x10001, [&](ChunkWriterC& w) {
        w.write_value(uint32_t(0));
        w.write_value(parent);
        w.write_class_id(class_id);
        w.write_string(name);
        TestImportableC importable;
        importable.set_file_name(name);
        // Save stores this index; after the entries are read, the loader turns it into a pointer
        // to that entry, which the tests read back as referenced_.
        importable.saved_reference_index = reference;
        importable.save(w);
    });
}

// A device chunk of a class id and a name; after a load, the document reports these as its default
// device class id and name.
void write_device(ChunkWriterC& writer, ClassId class_id = test::kTestDeviceClassId)
{
    write_chunk(writer, 0x5000, 1, [&](ChunkWriterC& w) {
        w.write_class_id(class_id);
        w.write_string("Gl Device Driver");
    });
}

// build fills a fresh composition, which is then saved whole into one 0x2000 chunk;
// LayoutsVersionsAndRepeatedChunks shows that two such chunks add up in one loaded composition.
void write_composition(ChunkWriterC& writer, const std::function<void(CompositionC&)>& build)
{
    write_chunk(writer, 0x2000, 1, [&](ChunkWriterC& w) {
        CompositionC composition;
        build(composition);
        composition.save(w);
    });
}

// A document of every kind of top-level chunk, built through the document's own save.
void build_full_document(Document& document)
{
    FileListC& files = document.get_file_list();
    // Index 0 is a top-level folder, index 1 (a.png) sits in it, and index 2 (scene.ase) refers to
    // index 1, so a load exercises both parent indexes and reference patching.
    files.add_folder("pictures", nullptr)->set_parent_index(-1);
    auto* used = new TestImportableC();
    used->set_file_name("a.png");
    files.add_file(used, nullptr)->set_parent_index(0);
    auto* user = new TestImportableC();
    user->set_file_name("scene.ase");
    user->saved_reference_index = 1;
    files.add_file(user, nullptr);

    CompositionC& composition = document.get_composition();
    composition.set_name("main");
    composition.set_size(400, 240);
    auto* layer = new LayerC();
    layer->get_time_segments()->add_key(0);
    layer->get_time_segments()->add_key(100);
    auto* effect = new test::TestEffectC();
    effect->set_name("fx");
    layer->add_effect(effect);
    composition.add_layer(layer);
    document.get_device_context().add(new test::TestGraphicsDeviceC());
}

TEST(DocumentLoader, SavedDocumentLoadsBack)
{
    TempDir dir;
    const std::string path = dir.file("full.dmo");
    {
        Loaded source;
        build_full_document(source.document);
        ASSERT_EQ(source.document.save(path), kOk);
    }
    Loaded loaded;
    std::vector<float> progress;
    // Every progress value the load reports is collected, so that count, ends and order can be
    // checked below.
    loaded.document.set_progress_callback([&](float value) { progress.push_back(value); });
    ASSERT_EQ(loaded.document.load(path), kOk) << loaded.document.get_failure_report();
    EXPECT_TRUE(loaded.boxes.empty());
    // A successful load shows no box and leaves the failure report empty.
    EXPECT_TRUE(loaded.document.get_failure_report().empty());

    const FileListC& files = loaded.document.get_file_list();
    ASSERT_EQ(files.get_file_count(), 3);
    EXPECT_TRUE(files.get_file(0)->is_folder());
    EXPECT_STREQ(files.get_file(0)->get_name(), "pictures");
    EXPECT_EQ(files.get_file(1)->get_parent_index(), 0);
    EXPECT_EQ(files.get_file(1)->get_parent(), nullptr);  // the player builds no folder tree
    auto* user = dynamic_cast<TestImportableC*>(files.get_file(2)->get_importable());
    ASSERT_NE(user, nullptr);
    EXPECT_STREQ(user->get_file_name(), "scene.ase");
    EXPECT_EQ(user->referenced_, files.get_file(1));  // patched

    const CompositionC& composition = loaded.document.get_composition();
    EXPECT_EQ(composition.get_name(), "main");
    EXPECT_EQ(composition.get_width(), 400);
    ASSERT_EQ(composition.get_layer_count(), 1);
    ASSERT_EQ(composition.get_layer(0)->get_effect_count(), 1);
    EXPECT_STREQ(composition.get_layer(0)->get_effect(0)->get_name(), "fx");
    ASSERT_EQ(loaded.document.get_device_context().get_count(), 1);
    EXPECT_EQ(loaded.document.get_default_device_class_id(), (ClassId{0, 0x2710}));
    EXPECT_EQ(loaded.document.get_default_device_name(), "Gl Device Driver");

    // Once per top-level chunk after the first 0.0, rising to 1.0 at the end of the file.
    ASSERT_EQ(progress.size(), 7u);  // 0.0, text, 3 entries, composition, device
    EXPECT_EQ(progress.front(), 0.0f);
    EXPECT_EQ(progress.back(), 1.0f);
    // Strictly rising: no chunk may report the same fraction as the one before it, or a smaller
    // one.
    for (size_t i = 1; i < progress.size(); ++i) EXPECT_GT(progress[i], progress[i - 1]);
}

// Failures at open happen before any chunk is read: they show a box and leave the failure report
// empty, unlike the read failures in FailureTable.
TEST(DocumentLoader, OpenFailuresShowTheirBox)
{
    TempDir dir;
    const std::string wrong = dir.file("wrong.dmo");
    // These bytes differ from kDocumentMagic, so open answers kWrongMagic rather than kNotOpen.
    test::write_bytes(wrong, {'T', 'A', 'V', 'R', 'O', '|', 'L', 'U', 'M', 'I', 'V', 'E', 'R', 'X', 0, 0});
    struct Case {
        std::string path;
        int result;
        const char* box;
    };
    const Case cases[] = {
        {dir.file("missing.dmo"), kNotOpen, "Load Error: Cannot open file for input."},
        {wrong, kWrongMagic, "Load Error: File is in wrong format."},
    };
    for (const Case& c : cases) {
        // A fresh document for each case, so boxes from one case never carry into the next.
        Loaded loaded;
        EXPECT_EQ(loaded.document.load(c.path), c.result);
        EXPECT_EQ(loaded.boxes, (std::vector<std::string>{c.box}));
        EXPECT_TRUE(loaded.document.get_failure_report().empty());
    }
}

// Documents that fail while their chunks are read: result, report and what was kept.
struct FailureCase {
    const char* what;
    Fill fill;
    int result;
    std::vector<std::string> messages;  // expected in the report, in order
    // Boxes expected through the callback, compared as a whole list; every case but the missing
    // device chunk expects none.
    std::vector<std::string> boxes;
};

TEST(DocumentLoader, FailureTable)
{
    const std::vector<FailureCase> cases = {
        {"only the magic", [](ChunkWriterC&) {}, kReadError, {}, {}},
        {"unknown importable class",
         [](ChunkWriterC& w) {
             write_file_entry(w, "good.png");
             // An unregistered class id: its message gives the name and both halves of the id as
             // eight hex digits each.
             write_file_entry(w, "mystery.xyz", -1, -1, ClassId{0xdead, 0xbeef});
             write_file_entry(w, "never.png", 7);  // not read: no patching happens
             // The device chunk is present, so the read error alone decides this case.
             write_device(w);
         },
         kReadError,
         {"- Load File: Importable mystery.xyz (0x0000dead, 0x0000beef) cannot be created. Propably missing DLL."},
         {}},
        {"unknown device class",
         [](ChunkWriterC& w) {
             write_device(w, ClassId{1, 2});
         },
         kReadError,
         {"- Device driver: Device driver Gl Device Driver (0x00000001, 0x00000002) cannot be created. Propably "
          "missing DLL."},
         {}},
        {"unknown effect class",
         [](ChunkWriterC& w) {
             write_chunk(w, 0x2000, 1, [](ChunkWriterC& c) {
                 write_chunk(c, 0x2000, 1, [](ChunkWriterC& layer) {
                     // Composition, layer and effect chunks all use id 0x2000 here, nested; the
                     // innermost level holds an unregistered effect class id and its name.
                     write_chunk(layer, 0x2000, 1, [](ChunkWriterC& effect) {
                         effect.write_class_id(ClassId{0x11, 0x22});
                         effect.write_string("Lost Effect");
                     });
                 });
             });
             write_device(w);
         },
         kReadError,
         {"Load Layer: Effect Lost Effect (0x00000011, 0x00000022)cannot be created. Propably missing DLL."},
         {}},
        {"no device chunk, default device created",
         [](ChunkWriterC& w) { write_file_entry(w, "a.png"); },
         kNotOpen,
         {},
         {"Load Error: No default device driver."}},
        {"nested chunk overruns its parent",
         [](ChunkWriterC& w) {
             write_chunk(w, 0x2000, 1, [](ChunkWriterC& c) {
                 const uint32_t header[3] = {0x1001, 1, 64};  // claims 52 data bytes, has 4
                 // Written raw so the size field can disagree with the body: 64 minus the 12 bytes
                 // of the three-word header gives the 52 claimed, against the 4 bytes of the int32
                 // that follows.
                 c.write(header, sizeof header);
                 c.write_value(int32_t(5));
             });
             write_device(w);
         },
         kReadError,
         {"Chunk 0x1001 overruns its enclosing chunk 0x2000 or the file."},
         {}},
        {"string longer than its chunk",
         [](ChunkWriterC& w) {
             write_chunk(w, 0x4000, 1, [](ChunkWriterC& c) {
                 // A 16-bit length of 1000 followed by only 3 bytes, so the length must be checked
                 // against what is left of the chunk.
                 c.write_value(uint16_t(1000));
                 c.write("abc", 3);
             });
             write_device(w);
         },
         kReadError,
         {"String of 1000 bytes exceeds its chunk."},
         {}},
        {"name longer than the buffer",
         [](ChunkWriterC& w) {
             // 2048 characters, one more than the 2047 the message names; no device chunk is
             // needed, because the read fails at this name.
             write_chunk(w, 0x4000, 1, [](ChunkWriterC& c) { c.write_string(std::string(2048, 'x')); });
         },
         kReadError,
         {"String of 2048 bytes is longer than 2047."},
         {}},
    };
    TempDir dir;
    for (const FailureCase& c : cases) {
        // One file name serves every case, and the file is written anew before each load.
        const std::string path = dir.file("case.dmo");
        write_document(path, c.fill);
        Loaded loaded;
        EXPECT_EQ(loaded.document.load(path), c.result) << c.what;
        // The expected report is the heading, then the "Following error occured" line only when
        // messages are expected, then each message on its own line. For the string case that gives
        // Loading file failed., a blank line, Following error occured:, then String of 1000 bytes
        // exceeds its chunk.
        std::string report = "Loading file failed.\n\n";
        if (!c.messages.empty()) report += "Following error occured:\n";
        for (const std::string& message : c.messages) report += message + "\n";
        EXPECT_EQ(loaded.document.get_failure_report(), report) << c.what;
        EXPECT_EQ(loaded.boxes, c.boxes) << c.what;
    }
}

// No device chunk follows, yet the result is kReadError, not kNotOpen: the failed entry ends the
// load first, and the entry read before it stays in the file list.
TEST(DocumentLoader, UnknownImportableKeepsWhatCameBefore)
{
    TempDir dir;
    const std::string path = dir.file("doc.dmo");
    write_document(path, [](ChunkWriterC& w) {
        write_file_entry(w, "good.png");
        write_file_entry(w, "mystery.xyz", -1, -1, ClassId{0xdead, 0xbeef});
    });
    Loaded loaded;
    EXPECT_EQ(loaded.document.load(path), kReadError);
    EXPECT_EQ(loaded.document.get_file_list().get_file_count(), 1);
}

// A file holding only a text chunk, loaded once with the default device class registered and once
// without it.
TEST(DocumentLoader, NoDeviceAndNoDefaultClass)
{
    TempDir dir;
    const std::string path = dir.file("doc.dmo");
    write_document(path,
                   [](ChunkWriterC& w) { write_chunk(w, 0x4000, 1, [](ChunkWriterC& c) { c.write_string("t"); }); });
    Loaded with_default;
    EXPECT_EQ(with_default.document.load(path), kNotOpen);
    EXPECT_EQ(with_default.document.get_device_context().get_count(), 1);  // added although the load fails

    // Without the default class, the same box appears, the report gains the graphics-device
    // message and no device is added.
    Loaded without_default(false);
    EXPECT_EQ(without_default.document.load(path), kNotOpen);
    EXPECT_EQ(without_default.boxes, (std::vector<std::string>{"Load Error: No default device driver."}));
    EXPECT_EQ(without_default.document.get_failure_report(),
              "Loading file failed.\n\nFollowing error occured:\nLoad Doc: Could not initialise graphics device.\n");
    EXPECT_EQ(without_default.document.get_device_context().get_count(), 0);
}

// read_document is called on an already open reader, not through load, so the reader's own error
// messages can be counted and the result seen apart from any report.
TEST(DocumentLoader, PatchOutOfRangeIsReportedButTheLoadSucceeds)
{
    TempDir dir;
    const std::string path = dir.file("doc.dmo");
    write_document(path, [](ChunkWriterC& w) {
        write_file_entry(w, "a.png", 1);   // refers to the next entry
        write_file_entry(w, "b.png", 3);   // at the count of entries: out of range
        write_file_entry(w, "c.png", -5);  // negative: out of range
        write_device(w);
    });
    Loaded loaded;
    ChunkReaderC reader(&loaded.registry);
    ASSERT_EQ(reader.open(path.c_str(), kDocumentMagic), kOk);
    EXPECT_EQ(loaded.document.read_document(reader), kOk);
    // Two messages are expected for the two out-of-range references; only the first one's text is
    // checked.
    ASSERT_EQ(reader.get_error_message_count(), 2);
    EXPECT_STREQ(reader.get_error_message(0), "Load Doc: FileHandle patching failed.");
    const FileListC& files = loaded.document.get_file_list();
    // a.png's index 1 became a pointer to b.png's entry.
    EXPECT_EQ(dynamic_cast<TestImportableC*>(files.get_file(0)->get_importable())->referenced_, files.get_file(1));
    // b.png's index 3 equals the count of entries, so it stays null.
    EXPECT_EQ(dynamic_cast<TestImportableC*>(files.get_file(1)->get_importable())->referenced_, nullptr);
}

// One file that mixes an old and a current file-entry layout, a newer entry version and an unknown
// chunk id that are both skipped, two composition chunks and a text chunk.
TEST(DocumentLoader, LayoutsVersionsAndRepeatedChunks)
{
    TempDir dir;
    const std::string path = dir.file("doc.dmo");
    write_document(path, [](ChunkWriterC& w) {
        write_chunk(w, 0x1000, 0x10000, [](ChunkWriterC& c) {  // the old layout: no flags, no parent
            c.write_class_id(test::kTestImportableClassId);
            c.write_string("old.png");
            TestImportableC importable;
            importable.set_file_name("old.png");
            importable.save(c);
        });
        // The current layout, with parent index 0, which is kept as read.
        write_file_entry(w, "new.png", -1, 0);
        write_chunk(w, 0x1000, 0x10002, [](ChunkWriterC& c) { c.write_value(uint32_t(0xffffffff)); });  // skipped
        write_chunk(w, 0x9999, 1, [](ChunkWriterC& c) { c.write_value(uint32_t(1)); });                 // skipped
        // Both compositions load into the document's one composition: their layers add up to two,
        // while the name and size come from the second.
        write_composition(w, [](CompositionC& c) {
            c.add_layer(new LayerC());
            c.set_name("first");
        });
        write_composition(w, [](CompositionC& c) {
            c.add_layer(new LayerC());
            c.set_size(320, 200);
            c.set_name("second");
        });
        write_chunk(w, 0x4000, 1, [](ChunkWriterC& c) { c.write_string("hello"); });
        write_device(w);
    });
    Loaded loaded;
    ASSERT_EQ(loaded.document.load(path), kOk) << loaded.document.get_failure_report();
    const FileListC& files = loaded.document.get_file_list();
    ASSERT_EQ(files.get_file_count(), 2);
    // The old layout has no parent field, so its entry reads as top-level with -1.
    EXPECT_EQ(files.get_file(0)->get_parent_index(), -1);
    EXPECT_STREQ(files.get_file(0)->get_importable()->get_file_name(), "old.png");
    EXPECT_EQ(files.get_file(1)->get_parent_index(), 0);
    const CompositionC& composition = loaded.document.get_composition();
    EXPECT_EQ(composition.get_layer_count(), 2);  // both composition chunks, in order
    EXPECT_EQ(composition.get_name(), "second");
    EXPECT_EQ(composition.get_width(), 320);
    EXPECT_EQ(loaded.document.get_text(), "hello");
}

// After a load that succeeds, one zero byte is appended; it is too short for a chunk header, and
// it must fail the load rather than be ignored.
TEST(DocumentLoader, TrailingByteFailsTheLoad)
{
    TempDir dir;
    const std::string path = dir.file("doc.dmo");
    write_document(path, [](ChunkWriterC& w) { write_device(w); });
    Loaded clean;
    EXPECT_EQ(clean.document.load(path), kOk);
    std::vector<uint8_t> bytes = test::read_bytes(path);
    bytes.push_back(0);
    test::write_bytes(path, bytes);
    Loaded trailing;
    EXPECT_EQ(trailing.document.load(path), kReadError);
}

// Every prefix of a saved full document is loaded; each must end in one of the known results.
TEST(DocumentLoader, EveryTruncationEndsWithAResultAndNoCrash)
{
    TempDir dir;
    const std::string path = dir.file("full.dmo");
    {
        Loaded source;
        build_full_document(source.document);
        ASSERT_EQ(source.document.save(path), kOk);
    }
    const std::vector<uint8_t> bytes = test::read_bytes(path);
    const std::string cut = dir.file("cut.dmo");
    int successes = 0;
    // size stops one short of the whole file, so every tested file lacks at least the last byte.
    for (size_t size = 0; size < bytes.size(); ++size) {
        test::write_bytes(cut, std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size)));
        Loaded loaded;
        const int r = loaded.document.load(cut);
        // A prefix shorter than the magic cannot match it.
        if (size < kDocumentMagic.size()) {
            EXPECT_EQ(r, kWrongMagic) << size;
            continue;
        }
        // Any longer prefix may load with kOk, fail with kReadError and a non-empty report, or end
        // in kNotOpen, which must then show only the missing-device box.
        EXPECT_TRUE(r == kOk || r == kNotOpen || r == kReadError) << size << ": " << r;
        if (r == kOk)
            ++successes;
        else if (r == kReadError)
            EXPECT_FALSE(loaded.document.get_failure_report().empty()) << size;
        else
            EXPECT_EQ(loaded.boxes, (std::vector<std::string>{"Load Error: No default device driver."})) << size;
    }
    // Only a cut inside the device chunk's unread tail (after its name) still reads everything.
    EXPECT_LT(successes, 4);
}

}  // namespace
}  // namespace lumivera
