#pragma once

#include <cstdint>

namespace lumivera {

class ChunkReaderC;
class ChunkWriterC;
class Scene3DC;

// The stored form of a 3D scene, format versions 2 to 6: the node tree with its key tracks, the
// frame settings (from version 5), the texture file references and the object list (from
// version 3; version 2 embeds each object in its node).
inline constexpr int32_t kOldestSceneVersion = 2;
inline constexpr int32_t kSceneVersion = 6;

// Reads a scene stored in format `version` from the reader's current chunk into `scene` (which
// must be empty). Counts are checked against the bytes left before anything is allocated, trees
// deeper than Scene3DC::kMaxDepth are refused, and a vertex size too small for its layout is
// refused: each is read error 5 with a message. Indices outside their lists are kept and later
// resolve to nothing. Texture file references are registered as file-handle patches.
int read_scene(ChunkReaderC& reader, Scene3DC& scene, int32_t version);

// Writes `scene` in the newest format. Texture references are written as the file handles'
// indices, which the document sets before it saves its files.
int write_scene(ChunkWriterC& writer, const Scene3DC& scene);

}  // namespace lumivera
