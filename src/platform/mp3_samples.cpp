#include "platform/mp3_samples.h"

#include "platform/asset_file.h"

#include <mpg123.h>

#include <algorithm>
#include <memory>
#include <span>

namespace lumivera {

namespace {

struct DecoderDeleter {
    void operator()(mpg123_handle* decoder) const
    {
        mpg123_close(decoder);
        mpg123_delete(decoder);
    }
};

}  // namespace

namespace {
// The densest MPEG audio frames (MPEG-2 layer III at 8 kbit/s and 24 kHz: 576 samples in 24
// bytes) carry 24 sample frames per byte.
constexpr uint64_t kMostFramesPerByte = 24;

// Decodes the whole file, handing each block of interleaved frames to `take` (frames, channels),
// after `begin` (rate, channels, frames expected or 0) once the format is known.
template <typename Begin, typename Take>
bool decode_blocks(const std::string& path, std::string& error, const std::function<bool()>& stop, Begin begin,
                   Take take)
{
    uint64_t file_bytes = 0;
    if (!check_asset_file(path, kMaxStreamedFileBytes, file_bytes, error)) return false;
    int status = MPG123_OK;
    std::unique_ptr<mpg123_handle, DecoderDeleter> decoder(mpg123_new(nullptr, &status));
    if (!decoder) {
        error = "the MP3 decoder cannot start";
        return false;
    }
    mpg123_param(decoder.get(), MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS | MPG123_FORCE_FLOAT, 0.0);
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    if (mpg123_open(decoder.get(), path.c_str()) != MPG123_OK ||
        mpg123_getformat(decoder.get(), &rate, &channels, &encoding) != MPG123_OK || rate <= 0 || channels <= 0) {
        error = path + ": not a playable MP3 file";
        return false;
    }
    mpg123_format_none(decoder.get());
    if (mpg123_format(decoder.get(), rate, channels, MPG123_ENC_FLOAT_32) != MPG123_OK) {
        error = path + ": the decoder cannot give float samples";
        return false;
    }
    // The length is known up front for most files; reserving avoids regrowing a minutes-long
    // buffer. It is a header's claim or an estimate, though: no more is reserved than the file's
    // bytes can hold, and the samples decoded are the length.
    const off_t length = mpg123_length(decoder.get());
    const uint64_t most = file_bytes * kMostFramesPerByte;
    begin(rate, channels, length > 0 ? size_t(std::min(uint64_t(length), most)) : size_t(0));
    std::vector<float> block(size_t(16384) * size_t(channels));
    for (;;) {
        if (stop && stop()) {
            error = path + ": decoding stopped";
            return false;
        }
        size_t done = 0;
        const int result = mpg123_read(decoder.get(), reinterpret_cast<unsigned char*>(block.data()),
                                       block.size() * sizeof(float), &done);
        take(std::span<const float>(block.data(), done / sizeof(float)), channels);
        if (result == MPG123_DONE) return true;
        if (result != MPG123_OK && result != MPG123_NEW_FORMAT) {
            error = path + ": " + mpg123_strerror(decoder.get());
            return false;
        }
    }
}
}  // namespace

bool decode_mp3_mono(const std::string& path, MonoSamples& out, std::string& error, const std::function<bool()>& stop)
{
    out = {};
    const bool decoded = decode_blocks(
        path, error, stop,
        [&](long rate, int, size_t frames) {
            out.sample_rate = uint32_t(rate);
            out.samples.reserve(frames);
        },
        [&](std::span<const float> block, int channels) {
            for (size_t f = 0; f + size_t(channels) <= block.size(); f += size_t(channels)) {
                float sum = 0.0f;
                for (int c = 0; c < channels; ++c) sum += block[f + size_t(c)];
                out.samples.push_back(sum / float(channels));
            }
        });
    if (!decoded) out = {};
    return decoded;
}

bool decode_mp3(const std::string& path, InterleavedSamples& out, std::string& error, const std::function<bool()>& stop)
{
    out = {};
    const bool decoded = decode_blocks(
        path, error, stop,
        [&](long rate, int channels, size_t frames) {
            out.sample_rate = uint32_t(rate);
            out.channels = channels;
            out.samples.reserve(frames * size_t(channels));
        },
        [&](std::span<const float> block, int) { out.samples.insert(out.samples.end(), block.begin(), block.end()); });
    if (!decoded) out = {};
    return decoded;
}

}  // namespace lumivera
