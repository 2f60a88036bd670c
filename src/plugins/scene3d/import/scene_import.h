#pragma once

#include "describe/json_path.h"
#include "platform/png_file.h"
#include "plugins/scene3d/scene_model.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace lumivera {

struct SceneImportOptions {
    // Multiplies every length (positions, translations, keys); rotations and node scales stay.
    float scale = 1.0f;
    // The file's up axis: 'y' (glTF, OBJ) is kept, 'z' is turned to Y up (Z becomes Y, Y becomes
    // -Z), as the engine's views and look-at targets are Y up.
    char up = 'y';
    // Materials whose batches are environment mapped or kept for the second pass, by name. Names
    // containing "[env]" or "[pass2]" are chosen too.
    std::vector<std::string> environment_mapped;
    std::vector<std::string> second_pass;
    // Materials that show a picture of the document instead of their own texture, by name: each
    // gets a scene texture of its own, whether or not the file gives it a texture.
    std::vector<std::string> document_pictures;
};

// A picture a scene's textures show, top row first; `name` is its file name or, for an
// embedded picture, the file's name with the picture's number. A texture of a material chosen in
// `document_pictures` has no picture: `material` names the material whose document picture it shows.
struct ImportedTexture {
    std::string name;
    PngPicture picture;
    std::string material;
};

struct ImportedScene {
    std::unique_ptr<Scene3DC> scene;
    // Texture i of the scene shows textures[i].
    std::vector<ImportedTexture> textures;
};

// Reads a 3D file with Assimp (glTF 2.0, OBJ and the other formats Assimp knows) and converts it
// to the stored scene form of the newest version: nodes in the file's order, a mesh object per
// node with one batch of non-indexed triangles per material, the first animation's keys in scene
// ticks, lights, and cameras turned so that the engine's view from a camera without target looks
// where the file's camera looks. A file without a camera gets one (camera 0) that frames the whole
// model; a material's colour without a texture becomes a texture of one texel. A file that cannot
// become a stored scene is refused at `where`, the description's value that names the file, with
// the file and the problem.
ImportedScene import_scene_file(const std::filesystem::path& path, const SceneImportOptions& options,
                                const JsonPath& where);

// The horizontal field of view in degrees of camera `index` (in camera list order) of a scene
// import_scene_file made, or 0 when it is unknown.
float imported_camera_fov(const Scene3DC& scene, int index);

}  // namespace lumivera
