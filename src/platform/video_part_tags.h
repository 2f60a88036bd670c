#pragma once

namespace lumivera {

// The names of the metadata that a part of a split render carries, for the join and a capture's
// record.
namespace part_tags {
inline constexpr const char* kDocument = "lumivera_document_sha256";
inline constexpr const char* kPart = "lumivera_part";               // K/N
inline constexpr const char* kFrames = "lumivera_frames";           // first-last of the span's frames
inline constexpr const char* kSpanFrames = "lumivera_span_frames";  // frames of the whole span
inline constexpr const char* kSize = "lumivera_size";               // WxH
inline constexpr const char* kFps = "lumivera_fps";
inline constexpr const char* kStart = "lumivera_start_seconds";    // where the span's sound starts
inline constexpr const char* kSettings = "lumivera_settings";      // quality and renderer
inline constexpr const char* kSoundtrack = "lumivera_soundtrack";  // the MP3 the pictures follow
}  // namespace part_tags

}  // namespace lumivera
