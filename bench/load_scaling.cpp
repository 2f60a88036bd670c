// Loading time against document size. BM_LoadDocument builds documents of n layers (an image
// effect with keyed position and colour each) and n / 8 splines of 64 knots, and loads them;
// its "ns_per_byte" counter should stay about the same from the smallest n to the largest, as
// loading is linear in the file size (it grows somewhat once the loaded objects outgrow the
// caches). The others load what costs most to put right, n times over:
// choice labels and markers stored in falling key order, and a layer whose settings chunk (with
// one time segment key, falling) is stored n times; their "ns_per_item" should stay flat too.
#include "plugins/builtin_classes.h"
#include "cli/build.h"
#include "core/class_ids.h"
#include "core/class_registry.h"
#include "docfile/chunk_reader.h"
#include "docfile/chunk_writer.h"
#include "params/int_parameter.h"
#include "timeline/document.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <string>

namespace {

using namespace lumivera;
using nlohmann::json;

// The process id in the name keeps runs from different processes apart; within one run each
// benchmark reuses its name, so every range value overwrites the previous file.
std::string scratch_path(const std::string& name)
{
    return (std::filesystem::temp_directory_path() / ("lumivera_bench_" + std::to_string(getpid()) + "_" + name))
        .string();
}

// Builds a keyed parameter with `keys` keys at times 0, 100, 200 and so on, each holding
// `channels` values of (k * 7 + c) * 0.25; for example key 2, channel 1 gives 15 * 0.25 = 3.75.
json keyed(const char* name, int keys, int channels)
{
    json list = json::array();
    for (int k = 0; k < keys; ++k) {
        json values = json::array();
        for (int c = 0; c < channels; ++c) values.push_back(float(k * 7 + c) * 0.25f);
        list.push_back({{"time", k * 100}, {"values", values}});
    }
    return {{"name", name}, {"controller", {{"keys", list}}}};
}

// Makes layers / 8 + 1 splines, so there is at least one even below 8 layers (16 layers give 3).
// Each layer gets one Image effect with a 16-key two-channel Position and a 16-key four-channel
// Color.
json description(int layers)
{
    json files = json::array();
    for (int s = 0; s < layers / 8 + 1; ++s) {
        json knots = json::array();
        // Each of the 64 knots has the vertex {k, s, -k}, so no two splines are alike.
        for (int k = 0; k < 64; ++k) knots.push_back({{"vertex", {k, s, -k}}});
        files.push_back({{"class_name", "SPLINE model"}, {"name", "path" + std::to_string(s)}, {"knots", knots}});
    }
    json list = json::array();
    for (int i = 0; i < layers; ++i) {
        json effect = {{"class_name", "Image"},
                       {"name", "picture " + std::to_string(i)},
                       {"groups",
                        {{{"name", "Transform"}, {"parameters", {keyed("Position", 16, 2)}}},
                         {{"name", "Attributes"}, {"parameters", {keyed("Color", 16, 4)}}}}}};
        list.push_back({{"name", "layer " + std::to_string(i)},
                        {"segments", {{"keys", {{{"time", 0}}, {{"time", 8192}}}}}},
                        {"effects", {effect}}});
    }
    // The composition length of 8192 equals the end key of every layer's segment.
    return {{"text", "scaling"},
            {"files", files},
            {"devices", {{{"name", "Gl Device Driver"}}}},
            {"composition", {{"name", "scaling"}, {"length", 8192}, {"layers", list}}}};
}

// The document is built once, outside the timed loop; only loading is timed.
void BM_LoadDocument(benchmark::State& state)
{
    const int layers = int(state.range(0));
    const std::string desc_path = scratch_path("scaling.json");
    const std::string doc_path = scratch_path("scaling.dmo");
    std::ofstream(desc_path) << description(layers).dump();
    std::ostringstream err;
    // A build failure skips the whole range value and reports the builder's error text.
    if (run_build({desc_path, doc_path}, err) != 0) {
        state.SkipWithError(err.str().c_str());
        return;
    }
    const auto bytes = std::filesystem::file_size(doc_path);
    ClassRegistryC registry;
    // The registry is filled once and shared by every iteration; each iteration constructs a fresh
    // Document and discards its messages.
    register_all_classes(registry);
    for (auto _ : state) {
        Document document(registry, [](std::string_view, std::string_view) {});
        if (document.load(doc_path) != kOk) state.SkipWithError("the document did not load");
    }
    // The files are removed only after the loop, because every iteration reloads the same file.
    std::filesystem::remove(desc_path);
    std::filesystem::remove(doc_path);
    state.counters["bytes"] = double(bytes);
    // The rate flag multiplies bytes * 1e-9 by the iterations and divides by the seconds, and the
    // invert flag flips that result: 1 MB loaded in 2 ms per iteration gives 2e-3 / 1e6 * 1e9 = 2
    // ns per byte.
    state.counters["ns_per_byte"] = benchmark::Counter(
        double(bytes) * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
// The layer counts are 16, 128, 1024 and 8192.
BENCHMARK(BM_LoadDocument)->RangeMultiplier(8)->Range(16, 8192)->Unit(benchmark::kMillisecond);

// Writes `count` chunks inside the chunks `outer` (outermost first) of a document, each filled
// by `fill` with its number, then the graphics device entry every document has.
void write_document(const std::string& path, std::initializer_list<uint32_t> outer, int count,
                    const std::function<void(ChunkWriterC&, int)>& fill)
{
    ChunkWriterC writer;
    writer.open(path.c_str(), kDocumentMagic);
    // The outer chunks open in list order, each at version 1, and close in reverse order after the
    // filled chunks, so the device chunk ends up at the top level.
    for (uint32_t id : outer) writer.begin_chunk(id, 1);
    for (int i = 0; i < count; ++i) fill(writer, i);
    for (size_t i = 0; i < outer.size(); ++i) writer.end_chunk();
    writer.begin_chunk(Document::kDeviceChunk, 1);
    writer.write_class_id(class_ids::kGlDeviceDriver);
    writer.write_string_cut("Gl Device Driver", 255);
    writer.end_chunk();
    writer.close();
}

// Nanoseconds per item of one load.
benchmark::Counter per_item(int items)
{
    // Uses the same invert trick as ns_per_byte, giving seconds per iteration divided by `items`,
    // in nanoseconds.
    return benchmark::Counter(double(items) * 1e-9,
                              benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void load_document_items(benchmark::State& state, const std::string& path, int items)
{
    // The file is removed after the loop, so each path serves exactly one benchmark run.
    ClassRegistryC registry;
    register_all_classes(registry);
    for (auto _ : state) {
        Document document(registry, [](std::string_view, std::string_view) {});
        if (document.load(path) != kOk) state.SkipWithError("the document did not load");
    }
    std::filesystem::remove(path);
    state.counters["ns_per_item"] = per_item(items);
}

void BM_LoadBackwardMarkers(benchmark::State& state)
{
    const int markers = int(state.range(0));
    const std::string path = scratch_path("markers.dmo");
    // The marker times are written as markers - i, falling from the count down to 1: with 512
    // markers that is 512, 511, …, 1.
    write_document(path, {Document::kCompositionChunk}, markers, [&](ChunkWriterC& writer, int i) {
        writer.begin_chunk(0x3000, 2);
        writer.write_string_cut("marker", 255);
        writer.write_value(int32_t(markers - i));
        writer.write_value(int32_t(0));
        writer.end_chunk();
    });
    load_document_items(state, path, markers);
}
// The item counts are 512, 4096, 32768 and 262144.
BENCHMARK(BM_LoadBackwardMarkers)->RangeMultiplier(8)->Range(512, 262144)->Unit(benchmark::kMillisecond);

void BM_LoadRepeatedLayerSettings(benchmark::State& state)
{
    const int repeats = int(state.range(0));
    const std::string path = scratch_path("settings.dmo");
    // Every repeated 0x1000 chunk carries its own nested 0x2000 chunk at version 2, and the stored
    // key time falls from repeats down to 1.
    write_document(path, {Document::kCompositionChunk, 0x2000}, repeats, [&](ChunkWriterC& writer, int i) {
        writer.begin_chunk(0x1000, 1);
        writer.write_string_cut("layer", 255);
        writer.write_value(int32_t(20));
        writer.begin_chunk(0x2000, 2);
        writer.write_value(uint8_t(2));
        writer.write_value(int32_t(repeats - i));
        writer.write_value(uint8_t(0));
        writer.end_chunk();
        writer.end_chunk();
    });
    load_document_items(state, path, repeats);
}
BENCHMARK(BM_LoadRepeatedLayerSettings)->RangeMultiplier(8)->Range(512, 262144)->Unit(benchmark::kMillisecond);

void BM_LoadBackwardLabels(benchmark::State& state)
{
    const int labels = int(state.range(0));
    const std::string path = scratch_path("labels.dmo");
    // The labels sit inside a 0x100 chunk; each 0x2001 chunk stores its text and number, both
    // counting down from labels to 1.
    write_document(path, {0x100}, labels, [&](ChunkWriterC& writer, int i) {
        writer.begin_chunk(0x2001, 2);
        writer.write_string_cut("label " + std::to_string(labels - i), 255);
        writer.write_value(int32_t(labels - i));
        writer.end_chunk();
    });
    for (auto _ : state) {
        ChunkReaderC reader;
        // The labels load straight into one parameter with no Document around it. The first chunk
        // is opened before the parameter reads, and a run counts as good only when every label
        // written is counted.
        IntParameterC choice(nullptr, "Mode", 0, 0, 0, false, 0, labels);
        if (reader.open(path.c_str(), kDocumentMagic) != kOk || reader.open_chunk() != kOk ||
            choice.load(reader) != kOk || choice.get_label_count() != labels)
            state.SkipWithError("the labels did not load");
    }
    std::filesystem::remove(path);
    state.counters["ns_per_item"] = per_item(labels);
}
BENCHMARK(BM_LoadBackwardLabels)->RangeMultiplier(8)->Range(512, 262144)->Unit(benchmark::kMillisecond);

}  // namespace
