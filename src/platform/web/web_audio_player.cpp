// The soundtrack in a browser: the page decoded the MP3 with Web Audio before the run
// (Module.lumiveraSoundtrack, an AudioBuffer); playing it is an AudioBufferSourceNode started at
// the position asked for, and the position is the audio context's time of the sample being heard.
#include "platform/music_player.h"

#include <emscripten/emscripten.h>

#include <algorithm>

namespace lumivera {

namespace {

// clang-format off
EM_JS(double, soundtrack_sample_rate, (), {
    const track = Module.lumiveraSoundtrack;
    return track && track.buffer ? track.buffer.sampleRate : 0;
});

EM_JS(int, soundtrack_channels, (), {
    return Module.lumiveraSoundtrack.buffer.numberOfChannels;
});

EM_JS(double, soundtrack_duration, (), {
    return Module.lumiveraSoundtrack.buffer.duration;
});

// Starts the sound at `seconds`; the context was made by the page when a click allowed sound.
EM_JS(void, soundtrack_play_from, (double seconds), {
    const track = Module.lumiveraSoundtrack;
    if (track.source) { track.source.onended = null; track.source.stop(); }
    const context = track.context;
    if (context.state === 'suspended') context.resume();
    const source = context.createBufferSource();
    source.buffer = track.buffer;
    source.connect(context.destination);
    source.start(0, Math.min(Math.max(seconds, 0), track.buffer.duration));
    track.source = source;
    track.startedAt = context.currentTime - seconds;
});

EM_JS(void, soundtrack_stop, (), {
    const track = Module.lumiveraSoundtrack;
    if (track && track.source) { track.source.stop(); track.source = null; }
});

// Where the sample being heard is: the context's time less the output's latency, where the
// browser tells it.
EM_JS(double, soundtrack_heard, (), {
    const track = Module.lumiveraSoundtrack;
    const context = track.context;
    const latency = context.outputLatency || context.baseLatency || 0;
    return context.currentTime - latency - track.startedAt;
});
// clang-format on

}  // namespace

bool MusicPlayer::refuse(std::string problem)
{
    release();
    problem_ = std::move(problem);
    return false;
}

bool MusicPlayer::render_file(const std::filesystem::path& path)
{
    release();
    problem_.clear();
    if (path.empty()) return false;
    sample_rate_ = long(soundtrack_sample_rate());
    if (sample_rate_ <= 0) return refuse("the browser could not decode " + path.filename().string());
    channels_ = soundtrack_channels();
    expected_frames_ = int64_t(soundtrack_duration() * double(sample_rate_));
    device_ = 1;
    anchor_ = Anchor{};
    last_frames_ = 0.0;
    return true;
}

bool MusicPlayer::run()
{
    if (!is_open()) return false;
    if (anchor_.running) return true;
    const double seconds = double(anchor_.frame) / double(sample_rate_);
    soundtrack_play_from(seconds);
    anchor_.running = true;
    return true;
}

bool MusicPlayer::pause()
{
    if (!is_open()) return false;
    double seconds = 0.0;
    get_current_position(seconds);
    soundtrack_stop();
    anchor_.running = false;
    anchor_.frame = int64_t(seconds * double(sample_rate_));
    return true;
}

bool MusicPlayer::put_current_position(double seconds)
{
    if (!is_open()) return false;
    seconds = std::clamp(seconds, 0.0, double(expected_frames_) / double(sample_rate_));
    anchor_.frame = int64_t(seconds * double(sample_rate_));
    last_frames_ = double(anchor_.frame);
    if (anchor_.running) soundtrack_play_from(seconds);
    return true;
}

bool MusicPlayer::get_current_position(double& seconds)
{
    if (!is_open()) return false;
    double frames = double(anchor_.frame);
    if (anchor_.running) frames = std::clamp(soundtrack_heard() * double(sample_rate_), 0.0, double(expected_frames_));
    // Never backwards between two moves, as on the desktop.
    last_frames_ = std::max(last_frames_, frames);
    seconds = last_frames_ / double(sample_rate_);
    return true;
}

MusicPlayer::Stop MusicPlayer::get_stop()
{
    if (!is_open() || !anchor_.running) return Stop::kPlaying;
    double seconds = 0.0;
    get_current_position(seconds);
    return seconds * double(sample_rate_) >= double(expected_frames_) ? Stop::kEnded : Stop::kPlaying;
}

void MusicPlayer::release()
{
    if (device_ != 0) soundtrack_stop();
    device_ = 0;
    anchor_ = Anchor{};
}

}  // namespace lumivera
