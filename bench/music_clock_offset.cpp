// How far the music position is from the sample being heard, on SDL's disk audio device at its
// real-time pace and on the machine's own audio device when it has one. Not a speed benchmark:
// one iteration plays the music once and reports the offsets as counters, in milliseconds.
//   offset_*: position minus the sample the disk device plays at that moment (each buffer it
//             writes plays from the moment it is written); > 0 means pictures ahead of the sound.
//   taken_offset_*: the same for the count of samples the device has taken (the position the
//             clock reported before it followed the sample being heard).
//   ahead_of_written_max: how far the position got past the audio written to the disk file.
// LUMIVERA_MUSIC names another MP3 file to play (the default is the tests' two-second tone).
#include "platform/music_player.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace lumivera;
using Clock = std::chrono::steady_clock;

std::filesystem::path music_path()
{
    const char* chosen = std::getenv("LUMIVERA_MUSIC");
    return chosen ? std::filesystem::path(chosen) : std::filesystem::path(LUMIVERA_TEST_DATA) / "tone.mp3";
}

// Byte offset of the first non-zero sample at or after `from`, or -1.
int64_t first_sound(const std::filesystem::path& sink, int64_t from)
{
    std::ifstream in(sink, std::ios::binary);
    in.seekg(from);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        if (bytes[i] != 0 || bytes[i + 1] != 0) return from + static_cast<int64_t>(i);
    return -1;
}

struct Stats {
    double sum = 0.0, low = 1e9, high = -1e9;
    int count = 0;
    void add(double value)
    {
        sum += value;
        low = std::min(low, value);
        high = std::max(high, value);
        ++count;
    }
    void report(benchmark::State& state, const std::string& name) const
    {
        if (count == 0) return;
        state.counters[name + "_mean_ms"] = sum / count * 1000.0;
        state.counters[name + "_min_ms"] = low * 1000.0;
        state.counters[name + "_max_ms"] = high * 1000.0;
    }
};

// Plays the music once, polling until the position has stopped at the end. `before_run` is
// called just before playback starts; `poll` reads the position, which it returns, and measures.
template <typename BeforeRun, typename Poll>
bool play_once(benchmark::State& state, MusicPlayer& player, BeforeRun before_run, Poll poll)
{
    if (!player.render_file(music_path())) {
        state.SkipWithError("the music does not play on this audio device");
        return false;
    }
    player.put_current_position(0.0);
    before_run();
    player.run();
    const Clock::time_point started = Clock::now();
    double previous = -1.0;
    int unchanged = 0;
    while (unchanged < 4000) {  // a second without a change after the start: the music has ended
        const double position = poll(started);
        unchanged = position > 0.0 && position == previous ? unchanged + 1 : 0;
        previous = position;
        std::this_thread::sleep_for(std::chrono::microseconds(250));
    }
    return true;
}

void BM_ClockOffsetDiskAudio(benchmark::State& state)
{
    // The device writes whole buffers of the player's size (4096 frames), silent ones while paused.
    constexpr int64_t kBufferFrames = 4096;
    const std::filesystem::path sink = std::filesystem::temp_directory_path() / "lumivera_clock_offset.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", sink.c_str(), 1);
    unsetenv("SDL_DISKAUDIODELAY");  // the device's own pace: one buffer per buffer duration
    auto sink_size = [&] {
        std::error_code error;
        const auto size = std::filesystem::file_size(sink, error);
        return error ? int64_t{0} : static_cast<int64_t>(size);
    };
    for (auto _ : state) {
        MusicPlayer player;
        struct Sample {
            double position, heard, written;
        };
        std::vector<Sample> samples;
        double final_position = 0.0;
        int64_t paused_bytes = 0;  // the silence written before the music started
        int64_t music_start = -1;  // byte offset of the music in the sink
        int64_t last_size = 0, frames_before_last_write = 0, last_write_frames = 0;
        Clock::time_point last_write{};
        auto poll = [&](Clock::time_point) {
            const double rate = static_cast<double>(player.get_sample_rate());
            const int64_t frame_bytes = 2 * player.get_channels();
            // What the device has written by `before`, the position, what it has written since.
            const Clock::time_point before = Clock::now();
            const int64_t size = sink_size();
            double position = 0.0;
            player.get_current_position(position);
            const int64_t size_after = sink_size();
            const Clock::time_point after = Clock::now();
            if (music_start < 0) {
                music_start = first_sound(sink, paused_bytes);
                if (music_start < 0) return position;
                music_start -= music_start % (kBufferFrames * frame_bytes);
                last_size = music_start;
            }
            if (size > last_size) {
                frames_before_last_write = (last_size - music_start) / frame_bytes;
                last_write_frames = (size - last_size) / frame_bytes;
                last_write = before;
                last_size = size;
            }
            final_position = position;
            // A write during the poll, or a poll the scheduler stretched, is no clean sample.
            if (size_after != size || after - before > std::chrono::milliseconds(1)) return position;
            const double written = static_cast<double>((size - music_start) / frame_bytes) / rate;
            const double since = std::chrono::duration<double>(after - last_write).count();
            const double heard = (static_cast<double>(frames_before_last_write) +
                                  std::min(since * rate, static_cast<double>(last_write_frames))) /
                                 rate;
            samples.push_back({position, heard, written});
            return position;
        };
        if (!play_once(
                state, player, [&] { paused_bytes = sink_size(); }, poll))
            break;
        // The device goes on writing silence after the music: the end of the music caps both.
        Stats offset, taken_offset;
        double ahead_of_written = -1e9;
        for (const Sample& sample : samples) {
            if (sample.heard >= final_position) break;  // the music has been heard to its end
            const double heard = std::min(sample.heard, final_position);
            const double written = std::min(sample.written, final_position);
            offset.add(sample.position - heard);
            taken_offset.add(written - heard);
            ahead_of_written = std::max(ahead_of_written, sample.position - written);
        }
        offset.report(state, "offset");
        taken_offset.report(state, "taken_offset");
        state.counters["ahead_of_written_max_ms"] = ahead_of_written * 1000.0;
        state.counters["polls"] = offset.count;
    }
    std::filesystem::remove(sink);
    unsetenv("SDL_AUDIODRIVER");
}
BENCHMARK(BM_ClockOffsetDiskAudio)->Iterations(1)->Unit(benchmark::kMillisecond);

// On a real device nothing shows what is heard; the position is compared with the time since
// playback started, which shows how late the device starts and whether the clock drifts.
void BM_ClockLeadOnAudioDevice(benchmark::State& state)
{
    for (auto _ : state) {
        MusicPlayer player;
        Stats lead;
        auto poll = [&](Clock::time_point started) {
            double position = 0.0;
            player.get_current_position(position);
            lead.add(position - std::chrono::duration<double>(Clock::now() - started).count());
            return position;
        };
        if (!play_once(
                state, player, [] {}, poll))
            break;
        lead.report(state, "position_minus_elapsed");
        if (const char* driver = SDL_GetCurrentAudioDriver()) state.SetLabel(driver);
    }
}
BENCHMARK(BM_ClockLeadOnAudioDevice)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
