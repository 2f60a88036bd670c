#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace lumivera {

// Checks, before Assimp reads it, what Assimp would walk without limits in a glTF file (.gltf
// JSON or .glb binary; other files pass): a GLB's header and chunk lengths must lie within the
// file (Assimp allocates what the header claims), the JSON may nest at most kMaxGltfJsonDepth
// levels (its parser recurses), and the nodes must form trees no deeper than `max_depth` levels
// below the scene, each node with at most one parent and each scene root listed once (Assimp
// copies the tree under every reference, recursing as deep as it goes). Answers the problem, or
// nothing when the file may be handed over.
inline constexpr int kMaxGltfJsonDepth = 256;
std::optional<std::string> check_gltf(std::span<const uint8_t> bytes, int max_depth);

}  // namespace lumivera
