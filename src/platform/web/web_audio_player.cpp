// The soundtrack in a browser: the page decoded the MP3 with Web Audio before the run
// (Module.lumiveraCurrent.soundtrack, of the player the page calls for: its AudioBuffer, and the
// page's context and output once sound is allowed); playing it is an AudioBufferSourceNode started
// at the position asked for, and the position is the audio context's time of the sample being heard.
#include "platform/music_player.h"

#include <emscripten/emscripten.h>

#include <algorithm>

namespace lumivera {

namespace {

// clang-format off
EM_JS(double, soundtrack_sample_rate, (), {
    const track = Module.lumiveraCurrent.soundtrack;
    return track && track.buffer ? track.buffer.sampleRate : 0;
});

EM_JS(int, soundtrack_channels, (), {
    return Module.lumiveraCurrent.soundtrack.buffer.numberOfChannels;
});

EM_JS(double, soundtrack_duration, (), {
    return Module.lumiveraCurrent.soundtrack.buffer.duration;
});

// Starts the sound at `seconds`. The context is the page's, given when a click allowed sound; a
// player held before that (a first frame, a still) has none yet and keeps only the position.
// Past the music's end the context's clock goes on, so a demo longer than its music plays on.
EM_JS(void, soundtrack_play_from, (double seconds), {
    const track = Module.lumiveraCurrent.soundtrack;
    if (track.source) { track.source.onended = null; track.source.stop(); track.source = null; }
    const context = track.context;
    if (!context) { track.startedAt = undefined; track.heldAt = seconds; return; }
    if (context.state === 'suspended') context.resume();
    if (seconds < track.buffer.duration) {
        const source = context.createBufferSource();
        source.buffer = track.buffer;
        source.connect(track.output || context.destination);
        source.start(0, Math.max(seconds, 0));
        track.source = source;
    }
    track.startedAt = context.currentTime - seconds;
});

EM_JS(void, soundtrack_stop, (), {
    const track = Module.lumiveraCurrent.soundtrack;
    if (track && track.source) { track.source.stop(); track.source = null; }
});

// Where the sample being heard is: the context's time of the sample the output plays now, where
// the browser tells it (getOutputTimestamp), else the context's time less both latencies.
EM_JS(double, soundtrack_heard, (), {
    const track = Module.lumiveraCurrent.soundtrack;
    const context = track.context;
    if (!context || track.startedAt === undefined) return track.heldAt || 0;
    let heard = context.currentTime - (context.outputLatency || 0) - (context.baseLatency || 0);
    const stamp = context.getOutputTimestamp ? context.getOutputTimestamp() : null;
    if (stamp && stamp.contextTime > 0 && stamp.performanceTime > 0 && context.state === 'running')
        heard = stamp.contextTime + Math.max(0, performance.now() - stamp.performanceTime) / 1000;
    return heard - track.startedAt;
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
    seconds = std::max(seconds, 0.0);
    anchor_.frame = int64_t(seconds * double(sample_rate_));
    last_frames_ = double(anchor_.frame);
    if (anchor_.running) soundtrack_play_from(seconds);
    return true;
}

bool MusicPlayer::get_current_position(double& seconds)
{
    if (!is_open()) return false;
    double frames = double(anchor_.frame);
    // Not held at the music's end: the context's clock times the rest of a longer demo.
    if (anchor_.running) frames = std::max(soundtrack_heard() * double(sample_rate_), 0.0);
    // Never backwards between two moves, as on the desktop.
    last_frames_ = std::max(last_frames_, frames);
    seconds = last_frames_ / double(sample_rate_);
    return true;
}

// The sound never stops the clock here: past the music's end the context's clock runs on.
MusicPlayer::Stop MusicPlayer::get_stop()
{
    return Stop::kPlaying;
}

void MusicPlayer::release()
{
    if (device_ != 0) soundtrack_stop();
    device_ = 0;
    anchor_ = Anchor{};
}

}  // namespace lumivera
