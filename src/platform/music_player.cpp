#include "platform/music_player.h"

#include "platform/sdl_subsystem.h"

#include <SDL.h>
#include <mpg123.h>

#include <cmath>

namespace lumivera {

namespace {

constexpr int kBytesPerSample = 2;  // signed 16-bit output
constexpr size_t kDecodeChunkBytes = 16384;

}  // namespace

bool MusicPlayer::render_file(const std::filesystem::path& path)
{
    release();
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return false;

    int status = MPG123_OK;
    decoder_ = mpg123_new(nullptr, &status);
    if (!decoder_) return false;
    mpg123_param(decoder_, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);

    long rate = 0;
    int channels = 0;
    int encoding = 0;
    if (mpg123_open(decoder_, path.c_str()) != MPG123_OK ||
        mpg123_getformat(decoder_, &rate, &channels, &encoding) != MPG123_OK || rate <= 0 ||
        (channels != 1 && channels != 2)) {
        release();
        return false;
    }
    // Fix the output format so that the device's format stays valid for the whole file.
    mpg123_format_none(decoder_);
    if (mpg123_format(decoder_, rate, channels, MPG123_ENC_SIGNED_16) != MPG123_OK) {
        release();
        return false;
    }
    sample_rate_ = rate;
    channels_ = channels;
    decode_buffer_.resize(kDecodeChunkBytes);

    // A file that yields no samples at all is not music.
    size_t done = 0;
    int result = mpg123_read(decoder_, decode_buffer_.data(), decode_buffer_.size(), &done);
    if ((result != MPG123_OK && result != MPG123_DONE && result != MPG123_NEW_FORMAT) || done == 0 ||
        mpg123_seek(decoder_, 0, SEEK_SET) < 0) {
        release();
        return false;
    }

    if (!acquire_sdl_subsystem(SDL_INIT_AUDIO)) {
        release();
        return false;
    }
    audio_initialised_ = true;
    SDL_AudioSpec wanted{};
    wanted.freq = static_cast<int>(rate);
    wanted.format = AUDIO_S16SYS;
    wanted.channels = static_cast<Uint8>(channels);
    wanted.samples = 4096;
    // No allowed changes: SDL converts to whatever the device needs, so queued data keeps our format.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (device_ == 0) {
        release();
        return false;
    }
    frames_handed_ = 0;
    end_of_file_ = false;
    return true;
}

bool MusicPlayer::run()
{
    if (!device_) return false;
    top_up();
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

bool MusicPlayer::put_current_position(double seconds)
{
    if (!device_ || !std::isfinite(seconds) || seconds < 0.0) return false;
    SDL_ClearQueuedAudio(device_);
    off_t offset = mpg123_seek(decoder_, static_cast<off_t>(seconds * static_cast<double>(sample_rate_)),
                               SEEK_SET);
    if (offset < 0) return false;
    frames_handed_ = static_cast<int64_t>(offset);
    end_of_file_ = false;
    top_up();
    return true;
}

bool MusicPlayer::get_current_position(double& seconds)
{
    if (!device_) return false;
    top_up();
    int64_t played = frames_handed_ - queued_frames();
    if (played < 0) played = 0;
    seconds = static_cast<double>(played) / static_cast<double>(sample_rate_);
    return true;
}

void MusicPlayer::release()
{
    if (device_) {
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
    frames_handed_ = 0;
    end_of_file_ = false;
}

int64_t MusicPlayer::queued_frames() const
{
    return static_cast<int64_t>(SDL_GetQueuedAudioSize(device_)) / (kBytesPerSample * channels_);
}

void MusicPlayer::top_up()
{
    const int64_t wanted_frames = sample_rate_;  // about one second ahead
    while (!end_of_file_ && queued_frames() < wanted_frames) {
        size_t done = 0;
        int result = mpg123_read(decoder_, decode_buffer_.data(), decode_buffer_.size(), &done);
        if (done > 0) {
            size_t frame_bytes = static_cast<size_t>(kBytesPerSample * channels_);
            done -= done % frame_bytes;
            if (SDL_QueueAudio(device_, decode_buffer_.data(), static_cast<Uint32>(done)) != 0) {
                end_of_file_ = true;
                break;
            }
            frames_handed_ += static_cast<int64_t>(done / frame_bytes);
        }
        if (result == MPG123_DONE || (result != MPG123_OK && result != MPG123_NEW_FORMAT) ||
            (result == MPG123_OK && done == 0)) {
            // The end of the file, or a damaged stretch the decoder cannot get past: play what
            // was decoded and let the position stop there.
            end_of_file_ = true;
        }
    }
}

}  // namespace lumivera
