#include "platform/music_player.h"

#include "platform/sdl_subsystem.h"

#include <SDL.h>
#include <mpg123.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace lumivera {

namespace {

constexpr int kBytesPerSample = 2;  // signed 16-bit output
// The device's buffer: about 93 ms at 44.1 kHz, what the device holds beyond what is heard.
constexpr Uint16 kDeviceBufferFrames = 4096;

// Holds the device lock for a scope, so that the audio thread's callback does not run meanwhile.
class DeviceLock {
public:
    explicit DeviceLock(SDL_AudioDeviceID device) : device_(device) { SDL_LockAudioDevice(device_); }
    ~DeviceLock() { SDL_UnlockAudioDevice(device_); }
    DeviceLock(const DeviceLock&) = delete;
    DeviceLock& operator=(const DeviceLock&) = delete;

private:
    SDL_AudioDeviceID device_;
};

}  // namespace

bool MusicPlayer::render_file(const std::filesystem::path& path)
{
    release();
    problem_.clear();
    std::error_code error;
    if (!std::filesystem::exists(path, error)) return false;
    if (!std::filesystem::is_regular_file(path, error)) return refuse("not a file");

    int status = MPG123_OK;
    decoder_ = mpg123_new(nullptr, &status);
    if (!decoder_) return refuse("the MP3 decoder cannot start");
    // Gapless decoding drops the encoder's and decoder's start delay and the end padding, so
    // that frame 0 is the first sample of the music and the length is the music's own.
    mpg123_param(decoder_, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0.0);

    long rate = 0;
    int channels = 0;
    int encoding = 0;
    if (mpg123_open(decoder_, path.c_str()) != MPG123_OK ||
        mpg123_getformat(decoder_, &rate, &channels, &encoding) != MPG123_OK || rate <= 0 ||
        (channels != 1 && channels != 2))
        return refuse("not an MP3 file that can be played");
    // Fix the output format so that the device's format stays valid for the whole file.
    mpg123_format_none(decoder_);
    if (mpg123_format(decoder_, rate, channels, MPG123_ENC_SIGNED_16) != MPG123_OK)
        return refuse("the decoder cannot give 16-bit samples at " + std::to_string(rate) + " Hz");
    sample_rate_ = rate;
    channels_ = channels;
    // Only a length the file states (its LAME info frame, which also gives the encoder's delay)
    // can show that it was cut short; otherwise mpg123 estimates one from the first frame and
    // the file's size, and the music simply ends where its audio does.
    const off_t length = mpg123_length(decoder_);
    long delay = -1;
    double unused = 0.0;
    mpg123_getstate(decoder_, MPG123_ENC_DELAY, &delay, &unused);
    expected_frames_ = length > 0 && delay >= 0 ? static_cast<int64_t>(length) : -1;

    // A file that yields no samples at all is not music.
    std::vector<unsigned char> probe(16384);
    size_t done = 0;
    int result = mpg123_read(decoder_, probe.data(), probe.size(), &done);
    if ((result != MPG123_OK && result != MPG123_DONE && result != MPG123_NEW_FORMAT) || done == 0 ||
        mpg123_seek(decoder_, 0, SEEK_SET) < 0)
        return refuse("no sound can be decoded from it");

    if (!acquire_sdl_subsystem(SDL_INIT_AUDIO)) return refuse(std::string("no audio output: ") + SDL_GetError());
    audio_initialised_ = true;
    SDL_AudioSpec wanted{};
    wanted.freq = static_cast<int>(rate);
    wanted.format = AUDIO_S16SYS;
    wanted.channels = static_cast<Uint8>(channels);
    wanted.samples = kDeviceBufferFrames;
    wanted.callback = &MusicPlayer::fill_callback;
    wanted.userdata = this;
    // No allowed changes: SDL converts to whatever the device needs, so the callback keeps our
    // format and rate. The device starts paused: no callback runs before `run`.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (device_ == 0) return refuse(std::string("no audio device: ") + SDL_GetError());
    // The removal event reaches us wherever SDL's event queue is read (the window takes it in);
    // a removal before the watch is in place shows in the device's status.
    SDL_AddEventWatch(&MusicPlayer::watch_events, this);
    return true;
}

bool MusicPlayer::refuse(std::string problem)
{
    release();
    problem_ = std::move(problem);
    return false;
}

bool MusicPlayer::run()
{
    if (!device_) return false;
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

bool MusicPlayer::pause()
{
    if (!device_) return false;
    double seconds = 0.0;
    get_current_position(seconds);
    SDL_PauseAudioDevice(device_, 1);
    // What the device still held is dropped: playing resumes from the sample last heard.
    return put_current_position(seconds);
}

bool MusicPlayer::put_current_position(double seconds)
{
    if (!device_ || !std::isfinite(seconds) || seconds < 0.0) return false;
    DeviceLock lock(device_);
    off_t offset = mpg123_seek(decoder_, static_cast<off_t>(seconds * static_cast<double>(sample_rate_)), SEEK_SET);
    if (offset < 0) return false;
    next_frame_ = static_cast<int64_t>(offset);
    end_of_music_ = false;
    damaged_ = false;
    // Until the device takes the new audio, the position rests where it was put.
    anchor_ = Anchor{{}, false, next_frame_, next_frame_};
    last_frames_ = static_cast<double>(next_frame_);
    return true;
}

bool MusicPlayer::get_current_position(double& seconds)
{
    if (!device_) return false;
    Anchor anchor;
    {
        DeviceLock lock(device_);
        anchor = anchor_;
    }
    last_frames_ = std::max(last_frames_, frames_at(anchor, Clock::now()));
    seconds = last_frames_ / static_cast<double>(sample_rate_);
    return true;
}

void MusicPlayer::release()
{
    // Closing the device ends the audio thread before the decoder it reads goes away.
    if (device_) {
        // Once the watch is removed no thread runs it any more.
        SDL_DelEventWatch(&MusicPlayer::watch_events, this);
        SDL_CloseAudioDevice(device_);
        device_ = 0;
    }
    if (audio_initialised_) {
        release_sdl_subsystem(SDL_INIT_AUDIO);
        audio_initialised_ = false;
    }
    if (decoder_) {
        mpg123_close(decoder_);
        mpg123_delete(decoder_);
        decoder_ = nullptr;
    }
    sample_rate_ = 0;
    channels_ = 0;
    expected_frames_ = -1;
    decoded_frames_ = -1;
    next_frame_ = 0;
    end_of_music_ = false;
    damaged_ = false;
    removed_ = false;
    anchor_ = Anchor{};
    last_frames_ = 0.0;
}

int MusicPlayer::watch_events(void* player, SDL_Event* event)
{
    auto* self = static_cast<MusicPlayer*>(player);
    if (event->type == SDL_AUDIODEVICEREMOVED && !event->adevice.iscapture && event->adevice.which == self->device_)
        self->removed_ = true;
    return 1;
}

void MusicPlayer::fill_callback(void* player, unsigned char* stream, int length)
{
    static_cast<MusicPlayer*>(player)->fill(stream, length);
}

void MusicPlayer::fill(unsigned char* stream, int length)
{
    const size_t frame_bytes = static_cast<size_t>(kBytesPerSample * channels_);
    const size_t wanted = static_cast<size_t>(std::max(length, 0));
    size_t filled = 0;
    while (!end_of_music_ && filled < wanted) {
        size_t done = 0;
        int result = mpg123_read(decoder_, stream + filled, wanted - filled, &done);
        filled += done;
        if (result == MPG123_NEW_FORMAT) continue;  // reported once, in the format already fixed
        if (result != MPG123_OK || done == 0) {
            // The end of the file, or a damaged stretch the decoder cannot get past: play what
            // was decoded and let the position stop there.
            end_of_music_ = true;
            damaged_ = result != MPG123_DONE && result != MPG123_OK;
            // At its end the decoder knows how many samples the file really holds, wherever a
            // move had put the position.
            const off_t decoded = result == MPG123_DONE ? mpg123_length(decoder_) : -1;
            if (decoded >= 0) decoded_frames_ = static_cast<int64_t>(decoded);
        }
    }
    filled -= filled % frame_bytes;
    std::memset(stream + filled, 0, wanted - filled);  // silence in signed 16-bit

    // Everything up to the end of this buffer has now been taken by the device, which holds this
    // buffer before it is heard: the sample heard as the callback returns is its first one.
    const int64_t first = next_frame_;
    next_frame_ += static_cast<int64_t>(filled / frame_bytes);
    anchor_ = Anchor{Clock::now(), true, first, next_frame_};
}

MusicPlayer::Stop MusicPlayer::get_stop()
{
    if (!device_) return Stop::kPlaying;
    // A device that is gone takes nothing more, paused or not: there is nothing to wait for.
    if (removed_ || SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_STOPPED) return Stop::kRemoved;
    Anchor anchor;
    bool ended = false;
    bool damaged = false;
    int64_t decoded_frames = -1;
    {
        DeviceLock lock(device_);
        anchor = anchor_;
        ended = end_of_music_;
        damaged = damaged_;
        decoded_frames = decoded_frames_;
    }
    // Before the device first takes audio (or after a move) nothing has stopped.
    if (!anchor.running) return Stop::kPlaying;
    const Clock::time_point now = Clock::now();
    if (ended && frames_at(anchor, now) >= static_cast<double>(anchor.limit)) {
        if (damaged) return Stop::kDamaged;
        const int64_t end = decoded_frames >= 0 ? decoded_frames : anchor.limit;
        const bool cut_short = expected_frames_ > 0 && end < expected_frames_ - sample_rate_ / 10;
        return cut_short ? Stop::kCutShort : Stop::kEnded;
    }
    if (std::chrono::duration<double>(now - anchor.time).count() > kStalledSeconds) return Stop::kStalled;
    return Stop::kPlaying;
}

double MusicPlayer::frames_at(const Anchor& anchor, Clock::time_point now) const
{
    if (!anchor.running) return static_cast<double>(anchor.frame);
    const double elapsed = std::chrono::duration<double>(now - anchor.time).count();
    const double frames =
        static_cast<double>(anchor.frame) + std::max(elapsed, 0.0) * static_cast<double>(sample_rate_);
    return std::min(frames, static_cast<double>(anchor.limit));
}

}  // namespace lumivera
