#pragma once

#include "describe/asset_handler.h"

namespace lumivera {

// 3D scenes of the 3D scene importer.
//
// The builder reads the entry's "path": a scene file as --extract writes it (the document magic,
// then the scene chunk in its stored form, any format version), or any other file, which is
// converted as a 3D file ("scale", "up", "environment_mapped" and "second_pass" apply; its
// textures join the document as pictures after the description's entries). inspect --json describes the
// scene under "scene" (frame settings, texture file indices, objects with their batches
// summarised, the node tree with its keys); the outline gives one line of counts. Texture
// indices count entries of the document's file list, so a scene is rebuilt in the same file
// order it was extracted from.
class Scene3DAssets final : public AssetHandler {
public:
    ClassId get_class_id() const override;
    std::span<const std::string_view> get_fields() const override;
    void import(ImportableC& importable, const JsonPath& entry, const AssetBuildContext& context) const override;
    void describe(const ImportableC& importable, nlohmann::json& entry,
                  const AssetDescribeContext& context) const override;
    std::vector<std::string> outline(const ImportableC& importable, const AssetDescribeContext& context) const override;
    bool extract(const ImportableC& importable, int index, const std::filesystem::path& dir,
                 std::string& error) const override;
    void add_extracted_paths(nlohmann::json& entry, int index, const std::filesystem::path& dir) const override;

    // The file name `extract` gives the scene of file entry `entry`.
    static std::string extracted_name(int entry);
};

class CompositionC;
class EffectC;

// "fov_from_camera" of a Simple Engine's description: its "Fov" becomes the horizontal field of
// view that the camera it shows (its "Model" and "Camera" values) has over the effect's rectangle.
// A keyed "Model" is taken at its first key that shows a 3D scene. Throws BuildError naming
// `option` when there is no such camera.
void take_fov_from_camera(const JsonPath& option, EffectC& effect, const CompositionC& composition);

}  // namespace lumivera
