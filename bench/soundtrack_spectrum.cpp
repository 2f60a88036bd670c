// What feeding the audio spectrum costs before a demo starts: decoding a whole soundtrack to
// mono floats, and analysing it into 8 bands. The default soundtrack is the showcase's 32 seconds
// repeated six times (3 min 12 s); LUMIVERA_MUSIC names another MP3 file.
#include "platform/mp3_samples.h"
#include "plugins/spectrum/audio_spectrum.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace lumivera;

std::string soundtrack()
{
    if (const char* chosen = std::getenv("LUMIVERA_MUSIC")) return chosen;
    const std::filesystem::path showcase =
        std::filesystem::path(LUMIVERA_SOURCE_DIR) / "examples/showcase" / "t-101_obr09_democompo.mp3";
    const std::filesystem::path long_track = std::filesystem::temp_directory_path() / "lumivera_bench_3min.mp3";
    if (!std::filesystem::exists(long_track)) {
        std::ifstream in(showcase, std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
        std::ofstream out(long_track, std::ios::binary);
        for (int i = 0; i < 6; ++i) out.write(bytes.data(), std::streamsize(bytes.size()));
    }
    return long_track.string();
}

void decode(benchmark::State& state)
{
    const std::string path = soundtrack();
    MonoSamples decoded;
    std::string error;
    for (auto _ : state) {
        if (!decode_mp3_mono(path, decoded, error)) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(decoded.samples.data());
    }
    state.counters["seconds_of_music"] = double(decoded.samples.size()) / double(decoded.sample_rate);
}
BENCHMARK(decode)->Unit(benchmark::kMillisecond);

void analyse(benchmark::State& state)
{
    MonoSamples decoded;
    std::string error;
    if (!decode_mp3_mono(soundtrack(), decoded, error)) state.SkipWithError(error.c_str());
    for (auto _ : state) {
        AudioSpectrumC spectrum;
        spectrum.analyse(8, decoded.samples.data(), uint32_t(decoded.samples.size()), decoded.sample_rate, 1);
        benchmark::DoNotOptimize(spectrum.get_band_data(0));
    }
}
BENCHMARK(analyse)->Unit(benchmark::kMillisecond);

}  // namespace
