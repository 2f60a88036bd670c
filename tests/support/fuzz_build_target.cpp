// The description target: a description built as `lumivera build` builds it, with one model file
// beside it, and the document it writes must load.
#include "support/fuzz_targets.h"

#include "plugins/builtin_asset_handlers.h"
#include "plugins/builtin_classes.h"
#include "cli/build.h"
#include "core/class_registry.h"
#include "support/fuzz_input.h"
#include "timeline/document.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

namespace lumivera::fuzz {

// The first byte picks the model's file name, e.g. 6 % 4 picks model.mtl. The remaining bytes
// split at the first zero byte: the bytes before it are the description and those after it are the
// model, which is empty when no zero byte exists.
int run_build_input(const uint8_t* data, size_t size)
{
    namespace fs = std::filesystem;
    static const std::array<const char*, 4> kModelNames = {"model.gltf", "model.glb", "model.obj", "model.mtl"};
    // Created once per process, so parallel fuzz jobs each get their own folder.
    static const fs::path folder = [] {
        const fs::path path = "/dev/shm/lumivera-fuzz-" + std::to_string(::getpid()) + "-build";
        fs::create_directories(path);
        return path;
    }();
    // Built once and never deleted, then shared by every run.
    static ClassRegistryC* registry = [] {
        auto* r = new ClassRegistryC();
        register_all_classes(*r);
        return r;
    }();
    if (size < 1) return 0;
    const std::span<const uint8_t> input(data + 1, size - 1);
    const auto split = std::find(input.begin(), input.end(), uint8_t(0));
    const std::span<const uint8_t> description(input.begin(), split);
    const std::span<const uint8_t> model(split == input.end() ? split : split + 1, input.end());
    // Clearing the previous run's outputs keeps a stale model or document from being picked up by
    // this build.
    for (const char* name : kModelNames) fs::remove(folder / name);
    fs::remove(folder / "out.dmo");
    if (!write_file((folder / "desc.json").string(), {}, description) ||
        !write_file((folder / kModelNames[data[0] % kModelNames.size()]).string(), {}, model))
        return 0;

    std::ostringstream messages;
    const BuildOptions options{(folder / "desc.json").string(), (folder / "out.dmo").string()};
    // Rejecting the input is an acceptable outcome; only a document that build wrote but that does
    // not load ends the run.
    if (run_build(options, *registry, builtin_asset_handlers(), messages) != 0) return 0;
    // What build writes must load.
    Document built(*registry, [](std::string_view, std::string_view) {});
    if (const int loaded = built.load((folder / "out.dmo").string()); loaded != 0) {
        std::fprintf(stderr, "the built document does not load (result %d):\n%s", loaded,
                     built.get_failure_report().c_str());
        // Aborting makes the fuzzer keep this input as a failing case.
        std::abort();
    }
    return 0;
}

}  // namespace lumivera::fuzz
