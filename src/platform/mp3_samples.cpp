#include "platform/mp3_samples.h"

#include <mpg123.h>

#include <memory>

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

bool decode_mp3_mono(const std::string& path, MonoSamples& out, std::string& error)
{
    out = {};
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
    // buffer.
    if (const off_t length = mpg123_length(decoder.get()); length > 0) out.samples.reserve(size_t(length));
    std::vector<float> block(size_t(16384) * size_t(channels));
    for (;;) {
        size_t done = 0;
        const int result =
            mpg123_read(decoder.get(), reinterpret_cast<unsigned char*>(block.data()), block.size() * sizeof(float), &done);
        const size_t frames = done / sizeof(float) / size_t(channels);
        for (size_t f = 0; f < frames; ++f) {
            float sum = 0.0f;
            for (int c = 0; c < channels; ++c) sum += block[f * size_t(channels) + size_t(c)];
            out.samples.push_back(sum / float(channels));
        }
        if (result == MPG123_DONE) break;
        if (result != MPG123_OK && result != MPG123_NEW_FORMAT) {
            error = path + ": " + mpg123_strerror(decoder.get());
            out.samples.clear();
            return false;
        }
    }
    out.sample_rate = uint32_t(rate);
    return true;
}

}  // namespace lumivera
