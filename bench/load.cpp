// Loading pictures: a document chunk of large photographic-like pictures loaded by the picture
// importer, against a floor in the same program that only reads each stored block and
// decompresses it with lzo1x_decompress_safe into a buffer it keeps (what any loader must do).
// The "ratio" counter of BM_LoadPictures is its time over the floor's, measured in the same run.
// "peak_MiB" is the highest resident size of a process that does nothing but that load (a forked
// child, its high-water mark reset just before), and "mem_ratio" that peak over what a load may
// take: 1.3 x the decompressed pixels + 16 MB.
#include "photograph.h"

#include "docfile/chunk_reader.h"
#include "docfile/chunk_writer.h"
#include "plugins/image/lzo_block.h"
#include "plugins/image/png_image.h"

#include <benchmark/benchmark.h>
#include <lzo/lzo1x.h>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace lumivera;

constexpr int kPictures = 8;
constexpr int kSide = 2048;
constexpr int kBitsPerPixel = 24;

struct StoredBlock {
    long offset;
    size_t size;
    size_t pixel_bytes;
};

// The document and where its blocks lie, written once.
struct Document {
    std::string path;
    std::vector<StoredBlock> blocks;
    uint64_t file_bytes = 0;
    uint64_t pixel_bytes = 0;

    Document()
    {
        path = (std::filesystem::temp_directory_path() / ("lumivera_bench_load_" + std::to_string(getpid()) + ".dmo"))
                   .string();
        PngImageC image;
        std::vector<std::vector<uint8_t>> pictures;
        for (int i = 0; i < kPictures; ++i) {
            pictures.push_back(bench::photograph(kSide, i, 3));
            image.add_picture(kSide, kSide, kBitsPerPixel, pictures.back());
        }
        ChunkWriterC writer;
        writer.open(path.c_str(), kDocumentMagic);
        writer.begin_chunk(0x100, 1);
        image.save(writer);
        writer.end_chunk();
        writer.close();

        // Find each record by its header: width, height, depth, compressed size.
        std::FILE* file = std::fopen(path.c_str(), "rb");
        std::vector<uint8_t> bytes(std::filesystem::file_size(path));
        file_bytes = bytes.size();
        if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size()) std::abort();
        std::fclose(file);
        for (const auto& pixels : pictures) {
            const uint32_t size = uint32_t(compress_lzo_block(pixels).size());
            uint8_t header[13];
            const int32_t side = kSide;
            const uint8_t bits = kBitsPerPixel;
            std::memcpy(header, &side, 4);
            std::memcpy(header + 4, &side, 4);
            std::memcpy(header + 8, &bits, 1);
            std::memcpy(header + 9, &size, 4);
            const auto* found = static_cast<const uint8_t*>(memmem(bytes.data(), bytes.size(), header, sizeof header));
            if (!found) std::abort();
            blocks.push_back({long(found - bytes.data()) + long(sizeof header), size, pixels.size()});
            pixel_bytes += pixels.size();
        }
    }
    ~Document() { std::filesystem::remove(path); }
};

const Document& document()
{
    static const Document made;
    return made;
}

double loader_seconds(const Document& doc)
{
    double total = 0;
    {
        const auto start = std::chrono::steady_clock::now();
        {
            ChunkReaderC reader;
            PngImageC image;
            if (reader.open(doc.path.c_str(), kDocumentMagic) != 0 || reader.open_chunk() != 0) std::abort();
            image.load(reader);
            benchmark::DoNotOptimize(image.get_pixels());
            // The pictures are freed outside the timed span, like the floor's buffers below.
            total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
    }
    return total;
}

double floor_seconds(const Document& doc)
{
    double total = 0;
    {
        std::vector<std::unique_ptr<uint8_t[]>> kept;
        const auto start = std::chrono::steady_clock::now();
        std::FILE* file = std::fopen(doc.path.c_str(), "rb");
        for (const StoredBlock& block : doc.blocks) {
            auto compressed = std::make_unique_for_overwrite<uint8_t[]>(block.size);
            std::fseek(file, block.offset, SEEK_SET);
            if (std::fread(compressed.get(), 1, block.size, file) != block.size) std::abort();
            auto pixels = std::make_unique_for_overwrite<uint8_t[]>(block.pixel_bytes);
            lzo_uint written = block.pixel_bytes;
            lzo1x_decompress_safe(compressed.get(), block.size, pixels.get(), &written, nullptr);
            benchmark::DoNotOptimize(pixels.get());
            kept.push_back(std::move(pixels));
        }
        std::fclose(file);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    return total;
}

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM").
uint64_t status_bytes(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0) return std::strtoull(line.c_str() + field.size() + 1, nullptr, 10) * 1024;
    return 0;
}

// The peak resident bytes of one load in a child process that only loads and keeps the pictures.
uint64_t loader_peak_bytes(const Document& doc)
{
    int channel[2];
    if (pipe(channel) != 0) std::abort();
    const pid_t child = fork();
    if (child < 0) std::abort();
    if (child == 0) {
        close(channel[0]);
        std::ofstream("/proc/self/clear_refs") << "5";  // the high-water mark restarts from here
        uint64_t peak = 0;
        {
            ChunkReaderC reader;
            PngImageC image;
            if (reader.open(doc.path.c_str(), kDocumentMagic) != 0 || reader.open_chunk() != 0) _exit(1);
            image.load(reader);
            benchmark::DoNotOptimize(image.get_pixels());
            peak = status_bytes("VmHWM");
        }
        _exit(write(channel[1], &peak, sizeof peak) == sizeof peak ? 0 : 1);
    }
    close(channel[1]);
    uint64_t peak = 0;
    if (read(channel[0], &peak, sizeof peak) != sizeof peak) std::abort();
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return peak;
}

// Loader and floor alternate inside each iteration, so that load on a shared machine hits both.
void BM_LoadPictures(benchmark::State& state)
{
    const Document& doc = document();
    lzo_init();
    // Large buffers from fresh pages every time, as in a player's one load; otherwise whichever
    // side runs second reuses pages the first one freed.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    double loader = 0;
    double floor = 0;
    for (auto _ : state) {
        loader += loader_seconds(doc);
        floor += floor_seconds(doc);
    }
    state.counters["loader_ms"] = 1e3 * loader / double(state.iterations());
    state.counters["floor_ms"] = 1e3 * floor / double(state.iterations());
    state.counters["ratio"] = loader / floor;
    state.counters["file_MB"] = double(doc.file_bytes) / 1e6;
    const double peak = double(loader_peak_bytes(doc));
    state.counters["peak_MiB"] = peak / double(1 << 20);
    state.counters["mem_ratio"] = peak / (1.3 * double(doc.pixel_bytes) + 16e6);
}

BENCHMARK(BM_LoadPictures)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
