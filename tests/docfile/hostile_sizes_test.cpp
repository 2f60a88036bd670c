// Small documents that claim huge pictures, vertex lists, key tracks and knot lists are refused
// with a clear message before anything of that size is allocated. Each load runs in a child
// process: in a plain build under an address-space limit of its current size plus 64 MB, so that
// an allocation before the check fails the child; in every build the child's peak resident memory
// must grow by less than 64 MB.

#include "plugins/builtin_classes.h"
#include "core/class_registry.h"
#include "plugins/image/png_image.h"
#include "plugins/scene3d/ase_importer.h"
#include "plugins/spline/spline_importer.h"
#include "support/chunk_files.h"
#include "support/temp_files.h"
#include "timeline/document.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>

namespace lumivera {
namespace {

using test::Bytes;

constexpr uint64_t kMemoryBound = 64ull << 20;

// The sanitizer reserves terabytes of address space for its shadow; only peak memory tells there.
constexpr bool kAddressSanitizer =
#if defined(__SANITIZE_ADDRESS__)
    true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    true;
#else
    false;
#endif
#else
    false;
#endif

// A /proc/self/status field in kB, as bytes.
uint64_t status_bytes(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0) return std::stoull(line.substr(field.size() + 1)) * 1024;
    return 0;
}

// A document of one file entry of `class_id` whose importable level is `level`.
std::vector<uint8_t> document_with_file(ClassId class_id, const Bytes& level)
{
    Bytes entry;
    entry.u32(0).i32(-1).u32(class_id.first()).u32(class_id.second()).text("hostile");
    for (uint8_t b : level.get()) entry.u8(b);
    Bytes document;
    document.chunk(Document::kFileEntryChunk, Document::kHighestVersion, entry);
    std::vector<uint8_t> bytes(kDocumentMagic.begin(), kDocumentMagic.end());
    bytes.insert(bytes.end(), document.get().begin(), document.get().end());
    return bytes;
}

// A 3D scene body: a root with `children` children and `position_keys` position keys, no more.
Bytes scene_root(int32_t children, int32_t position_keys)
{
    Bytes body;
    body.i32(-1).i32(children).i32(position_keys);
    return body;
}

Bytes scene_with_mesh(int32_t vertex_count)
{
    Bytes body;
    // Root without children or keys, then its static transforms.
    body.i32(-1).i32(0).i32(0).i32(0).i32(0);
    for (int i = 0; i < 20; ++i) body.f32(0.0f);
    body.i32(160).i32(30).i32(0).i32(10);  // frame settings
    body.i32(0);                           // no textures
    body.i32(1).i32(1);                    // one object: a mesh
    body.i32(1);                           // of one batch
    body.i32(-1).u8(0).u8(0).i32(4).i32(vertex_count).i32(32);
    return body;
}

struct HostileCase {
    const char* name;
    ClassId class_id;
    std::function<Bytes()> level;
    const char* message;  // part of the failure report
};

const HostileCase kCases[] = {
    {"a 16384 x 16384 picture from 64 bytes", PngImageC::kClassId,
     [] {
         Bytes record;
         record.i32(1).i32(16384).i32(16384).u8(32).u32(64);
         for (int i = 0; i < 64; ++i) record.u8(0x11);
         return Bytes().chunk(0x3000, 1, record);
     },
     "cannot come from 64 compressed bytes"},
    {"2^28 pictures", PngImageC::kClassId, [] { return Bytes().chunk(0x3000, 1, Bytes().i32(1 << 28)); },
     "268435456 pictures cannot fit"},
    {"2^28 vertices", AseImporterC::kClassId, [] { return Bytes().chunk(0x2000, 6, scene_with_mesh(1 << 28)); },
     "268435456 vertices cannot fit"},
    {"2^28 child nodes", AseImporterC::kClassId, [] { return Bytes().chunk(0x2000, 6, scene_root(1 << 28, 0)); },
     "268435456 child nodes cannot fit"},
    {"2^28 position keys", AseImporterC::kClassId, [] { return Bytes().chunk(0x2000, 6, scene_root(0, 1 << 28)); },
     "268435456 position keys cannot fit"},
    {"2^31 - 1 knots", SplineImporterC::kClassId,
     [] { return Bytes().chunk(SplineImporterC::kKnotsChunk, 2, Bytes().i32(INT32_MAX)); },
     "knot count exceeds the chunk"},
};

// What the child found: the load's result, its failure report and how far its memory grew.
struct ChildOutcome {
    bool exited = false;
    int exit_code = -1;
    std::string report;
};

ChildOutcome load_in_child(const std::string& path)
{
    int channel[2];
    if (pipe(channel) != 0) return {};
    const pid_t child = fork();
    if (child < 0) return {};
    if (child == 0) {
        close(channel[0]);
        if (!kAddressSanitizer) {
            const rlimit limit{status_bytes("VmSize") + kMemoryBound, status_bytes("VmSize") + kMemoryBound};
            setrlimit(RLIMIT_AS, &limit);
        }
        // Resets the peak, so that what the parent already used does not count.
        std::ofstream("/proc/self/clear_refs") << "5";
        const uint64_t before = status_bytes("VmRSS");
        int code = 0;
        // Nothing may leave the child: it ends here, whatever happens.
        try {
            ClassRegistryC registry;
            register_all_classes(registry);
            Document document(registry, [](std::string_view, std::string_view) {});
            const int result = document.load(path);
            const std::string report = document.get_failure_report();
            if (write(channel[1], report.data(), report.size()) < 0) code = 4;
            if (result != kReadError) code = 2;
        } catch (...) {
            _exit(5);
        }
        if (status_bytes("VmHWM") > before + kMemoryBound) code = 3;
        _exit(code);
    }
    close(channel[1]);
    ChildOutcome outcome;
    char buffer[4096];
    ssize_t n;
    while ((n = read(channel[0], buffer, sizeof buffer)) > 0) outcome.report.append(buffer, size_t(n));
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    outcome.exited = WIFEXITED(status);
    outcome.exit_code = outcome.exited ? WEXITSTATUS(status) : -1;
    return outcome;
}

TEST(HostileSizes, SmallDocumentsClaimingHugeSizesAreRefusedWithinTheMemoryBound)
{
    test::TempDir dir;
    for (const HostileCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("hostile.dmo");
        const std::vector<uint8_t> bytes = document_with_file(c.class_id, c.level());
        ASSERT_LT(bytes.size(), 1024u);
        test::write_bytes(path, bytes);
        const ChildOutcome outcome = load_in_child(path);
        ASSERT_TRUE(outcome.exited) << "the loading process died";
        EXPECT_NE(outcome.exit_code, 2) << "the load did not answer a read error";
        EXPECT_NE(outcome.exit_code, 3) << "peak memory grew by more than 64 MB";
        EXPECT_NE(outcome.exit_code, 5) << "an allocation failed under the memory limit";
        EXPECT_EQ(outcome.exit_code, 0);
        EXPECT_NE(outcome.report.find(c.message), std::string::npos) << outcome.report;
    }
}

}  // namespace
}  // namespace lumivera
