/*
 * Loads the video module on first use, keeps it for the process, and hands out its exported
 * functions. VideoWriter drives an encoder made by the module. open makes the encoder once and
 * prepares it, and creates a temporary beside the target when the container writes a file. finish
 * renames that temporary over the target, while a failure or abandon closes the encoder and
 * unlinks the temporary.
 */
#include "platform/video_writer.h"

#include "platform/atomic_file.h"

#include <dlfcn.h>
#include <unistd.h>

#include <system_error>

namespace lumivera {

namespace {

constexpr const char* kVideoModule = "liblumivera_video.so";

struct VideoModule {
    void* handle = nullptr;
    std::string problem;  // why there is no module
};

// The module beside the executable (a build), else where an installed lumivera keeps it:
// PREFIX/lib/lumivera/modules/ for PREFIX/bin/lumivera.
std::filesystem::path video_module_path()
{
    std::error_code failed;
    const auto folder = std::filesystem::read_symlink("/proc/self/exe", failed).parent_path();
    const auto beside = folder / kVideoModule;
    const auto installed = folder.parent_path() / "lib" / "lumivera" / "modules" / kVideoModule;
    // The build's copy wins when it exists, and also when neither exists, so a failed load names
    // the path beside the executable. The installed path is chosen only when it alone exists.
    return std::filesystem::exists(beside, failed) || !std::filesystem::exists(installed, failed) ? beside : installed;
}

// The module, loaded once and kept for the life of the process.
const VideoModule& video_module()
{
    // A function-local static is initialised once, so dlopen runs at most once. A failed load is
    // remembered, and later calls report the same problem without retrying.
    static const VideoModule module = [] {
        VideoModule loaded;
        const auto path = video_module_path();
        // RTLD_NOW resolves every symbol at load, so a module with a missing dependency fails here
        // rather than partway through an encode.
        loaded.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!loaded.handle) {
            const char* reason = dlerror();
            loaded.problem = "cannot load the video encoder: " + (reason ? std::string(reason) : path.string());
        }
        return loaded;
    }();
    return module;
}

}  // namespace

void* video_module_function(const char* name, std::string& problem)
{
    const VideoModule& module = video_module();
    if (!module.handle) {
        problem = module.problem;
        return nullptr;
    }
    void* function = dlsym(module.handle, name);
    if (!function) problem = std::string("cannot load the video encoder: it has no ") + name;
    return function;
}

VideoWriter::VideoWriter() = default;

VideoWriter::~VideoWriter()
{
    abandon();
}

bool VideoWriter::open(const std::filesystem::path& path, const VideoSettings& settings,
                       std::unique_ptr<AudioClip> audio, std::string& error)
{
    // Closing any earlier output first means reopening the same writer never leaves a previous
    // temporary behind; the encoder object itself is kept and reused.
    abandon();
    if (!encoder_) {
        const auto factory = reinterpret_cast<VideoEncoderFactory>(video_module_function(kVideoEncoderFactory, error));
        if (!factory) return false;
        encoder_.reset(factory());
    }
    bool writes_file = false;
    if (!encoder_->prepare(path, settings, writes_file, error)) return false;
    // The muxer writes (and for +faststart reads back) a temporary file, renamed to the final
    // name once the video is complete.
    if (writes_file) {
        target_ = writable_target(path, error);
        if (target_.empty()) return false;
        temporary_ = create_temporary_beside(target_, error);
        if (temporary_.empty()) return false;
        file_created_ = true;
    }
    if (!encoder_->start(file_created_ ? temporary_ : path.string(), std::move(audio), error)) {
        abandon();
        return false;
    }
    return true;
}

bool VideoWriter::write_frame(std::span<const uint8_t> rgba, RowOrder rows, std::string& error)
{
    if (!encoder_) {
        error = "the video is not open";
        return false;
    }
    return encoder_->write_frame(rgba, rows, error);
}

bool VideoWriter::finish(std::string& error)
{
    if (!encoder_) {
        error = "the video is not open";
        return false;
    }
    bool done = encoder_->finish(error);
    // The rename comes only after the encoder finished, so the target never holds an incomplete
    // video. A failed rename falls into abandon, which unlinks the temporary.
    if (done && file_created_ && !replace_with_temporary(temporary_, target_, error)) done = false;
    if (!done) {
        abandon();
        return false;
    }
    // Cleared before close so that a later abandon, such as the destructor's, does not unlink
    // anything under the temporary's name.
    file_created_ = false;
    encoder_->close();
    return true;
}

void VideoWriter::abandon()
{
    if (encoder_) encoder_->close();
    if (file_created_) {
        ::unlink(temporary_.c_str());
        file_created_ = false;
    }
}

}  // namespace lumivera
