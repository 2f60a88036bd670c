// A main for the fuzz targets without libFuzzer: every file named on the command line, or found
// in a folder named there, goes through the target once as it is and once after the target's own
// mutator (when it has one), so that the ordinary build compiles and runs what the fuzzers run.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t max_size, unsigned int seed)
    __attribute__((weak));

// libFuzzer's own mutations, which the custom mutators fall back on: here the input stays as it is.
extern "C" size_t LLVMFuzzerMutate(uint8_t*, size_t size, size_t)
{
    return size;
}

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> inputs_in(int argc, char** argv)
{
    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; ++i) {
        const fs::path path = argv[i];
        if (fs::is_directory(path)) {
            for (const auto& entry : fs::directory_iterator(path))
                if (entry.is_regular_file()) inputs.push_back(entry.path());
        } else {
            inputs.push_back(path);
        }
    }
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<fs::path> inputs = inputs_in(argc, argv);
    if (inputs.empty()) {
        std::fprintf(stderr, "%s: no inputs to replay\n", argv[0]);
        return 1;
    }
    for (const fs::path& path : inputs) {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "%s: cannot read %s\n", argv[0], path.c_str());
            return 1;
        }
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
        if (LLVMFuzzerCustomMutator) {
            const size_t size = bytes.size();
            bytes.resize(std::max<size_t>(size * 2, 4096));
            for (unsigned seed = 0; seed < 4; ++seed) {
                std::vector<uint8_t> mutated = bytes;
                const size_t mutated_size = LLVMFuzzerCustomMutator(mutated.data(), size, mutated.size(), seed);
                LLVMFuzzerTestOneInput(mutated.data(), mutated_size);
            }
        }
        std::printf("%s\n", path.filename().c_str());
    }
    std::printf("%zu inputs replayed\n", inputs.size());
    return 0;
}
