// Where Document::save writes: whole files, only over a regular file or under a new name.
#include "core/class_registry.h"
#include "core/device_context.h"
#include "support/temp_files.h"
#include "support/test_classes.h"
#include "timeline/document.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lumivera {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Files may grow to 512 bytes while it lives; a larger write fails as on a full disk.
class FileSizeLimit {
public:
    // Saves the current file-size limit and SIGXFSZ handler, then ignores that signal so that a
    // write past the limit fails with EFBIG instead of ending the process, and lowers only the
    // soft limit to 512 bytes.
    FileSizeLimit()
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limited = saved_;
        limited.rlim_cur = 512;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    // Puts back the limit and the handler, so files written after the save are no longer held to
    // 512 bytes.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }
    // Not copyable: a copy would restore the saved limit and handler a second time.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    struct rlimit saved_ {};
    void (*previous_)(int) = SIG_DFL;
};

// Sorted, because directory order is unspecified and the lists taken before and after the save are
// compared as a whole.
std::vector<std::string> names_in(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(DocumentSave, WritesWholeFilesOnlyOverRegularFilesOrNewNames)
{
    const std::vector<uint8_t> old_bytes = {'o', 'l', 'd'};
    struct Case {
        const char* what;
        std::function<void(const std::string& path, const std::string& other)> prepare;
        bool disk_full;
        int result;
        std::string problem;  // in get_save_problem(), after the path
    };
    // A regular file of three old bytes with owner read and write only; the permission check below
    // expects a replaced file to keep exactly these.
    const auto regular = [&](const std::string& path, const std::string&) {
        test::write_bytes(path, old_bytes);
        fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    };
    const Case cases[] = {
        {"a new name", [](const std::string&, const std::string&) {}, false, kOk, ""},
        {"a regular file", regular, false, kOk, ""},
        {"a link to a regular file",
         [&](const std::string& path, const std::string& other) {
             // other becomes the regular file and path a link to it; the save must write through
             // the link and leave the link in place.
             regular(other, path);
             fs::create_symlink(other, path);
         },
         false, kOk, ""},
        {"a FIFO", [](const std::string& path, const std::string&) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); }, false,
         kNotOpen, ": a FIFO, not a regular file; nothing is written over it"},
        {"a folder", [](const std::string& path, const std::string&) { fs::create_directory(path); }, false, kNotOpen,
         ": a folder, not a regular file; nothing is written over it"},
        {"a new name on a full disk", [](const std::string&, const std::string&) {}, true, kWriteFailed,
         ": writing the document failed with result 4 (File too large)"},
        {"a regular file on a full disk", regular, true, kWriteFailed,
         ": writing the document failed with result 4 (File too large)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = dir.file("doc.dmo");
        const std::string other = dir.file("other.dmo");
        c.prepare(path, other);
        const std::vector<std::string> before = names_in(dir.file(""));
        // symlink_status, so a link is recorded as a link rather than as its target's type.
        const fs::file_type kind = fs::symlink_status(path).type();

        ClassRegistryC registry;
        test::register_test_classes(registry, true);
        Document document(registry, [](std::string_view, std::string_view) {});
        document.get_device_context().add(new test::TestGraphicsDeviceC());
        // Past the 512 bytes a full disk allows.
        document.set_text(std::string(1000, 'x'));
        int result = -1;
        {
            // Only the disk-full cases limit the file size, and only around save: the limit is
            // lifted on leaving this block, before anything is checked or loaded.
            std::optional<FileSizeLimit> limit;
            if (c.disk_full) limit.emplace();
            result = document.save(path);
        }
        EXPECT_EQ(result, c.result) << document.get_failure_report();
        EXPECT_EQ(document.get_save_problem(), c.problem.empty() ? "" : path + c.problem);
        // No temporary file is left, and no name appears or goes.
        const std::vector<std::string> after = names_in(dir.file(""));
        if (c.result == kOk && before.empty()) {
            EXPECT_EQ(after, std::vector<std::string>{"doc.dmo"});
        } else {
            EXPECT_EQ(after, before);
        }

        // For a link, the saved content is in the file the link points to.
        const std::string written = fs::is_symlink(path) ? other : path;
        if (c.result == kOk) {
            Document loaded(registry, [](std::string_view, std::string_view) {});
            ASSERT_EQ(loaded.load(written), kOk);
            EXPECT_EQ(loaded.get_text(), document.get_text());
        } else if (fs::is_regular_file(path)) {
            EXPECT_EQ(test::read_bytes(path), old_bytes);  // the file it would have replaced, untouched
        }
        // A file replaced keeps its permissions; a link still leads to the file, a FIFO stays one.
        if (c.result == kOk && !before.empty()) {
            EXPECT_EQ(fs::status(written).permissions() & fs::perms::all,
                      fs::perms::owner_read | fs::perms::owner_write);
        }
        // A prepared path keeps its kind: a link stays a link, a FIFO a FIFO and a folder a
        // folder.
        if (kind != fs::file_type::not_found) {
            EXPECT_EQ(fs::symlink_status(path).type(), kind);
        }
    }
}

}  // namespace
}  // namespace lumivera
