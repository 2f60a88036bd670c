/*
 * Gives callers the video module's joiner: each call makes a fresh joiner through the module's
 * exported factory and drops it on return. A join writes into a temporary file beside the target,
 * and that file replaces the target only once the join succeeded.
 */
#include "platform/video_join.h"

#include "platform/atomic_file.h"
#include "platform/video_writer.h"

#include <unistd.h>

namespace lumivera {

namespace {

std::unique_ptr<VideoJoiner> new_joiner(std::string& error)
{
    const auto factory = reinterpret_cast<VideoJoinerFactory>(video_module_function(kVideoJoinerFactory, error));
    return factory ? std::unique_ptr<VideoJoiner>(factory()) : nullptr;
}

}  // namespace

bool read_video_part(const std::filesystem::path& path, VideoPartFacts& facts, std::string& error)
{
    const std::unique_ptr<VideoJoiner> joiner = new_joiner(error);
    return joiner && joiner->read_part(path, facts, error);
}

bool join_video_parts(std::span<const std::filesystem::path> parts, const std::filesystem::path& out, double fps,
                      std::unique_ptr<AudioClip> audio, std::string& error)
{
    const std::unique_ptr<VideoJoiner> joiner = new_joiner(error);
    if (!joiner) return false;
    const std::filesystem::path target = writable_target(out, error);
    if (target.empty()) return false;
    const std::string temporary = create_temporary_beside(target, error);
    if (temporary.empty()) return false;
    // The joiner gets `out` to pick the container by its extension but writes into the temporary.
    // If the join or the rename fails, the temporary is unlinked so no partial video stays on
    // disk.
    if (!joiner->join(parts, out, temporary, fps, std::move(audio), error) ||
        !replace_with_temporary(temporary, target, error)) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace lumivera
