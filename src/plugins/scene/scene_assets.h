#pragma once

#include "describe/asset_handler.h"

namespace lumivera {

// Nested compositions and what renders them: entries whose "assets" are in the description
// itself, so --extract writes no file for them.

// "Scene": the entry's "composition" is a whole composition in the form of the top-level one,
// built and described by the same code, which the handler contexts lend; its file parameters
// refer to the document's file list. A scene's composition is named by its file entry: a
// composition "name" that differs from the entry's "name" is refused. The outline prints the
// nested composition below the entry, indented.
class SceneAssets final : public AssetHandler {
public:
    ClassId get_class_id() const override;
    std::span<const std::string_view> get_fields() const override;
    void import(ImportableC& importable, const JsonPath& entry, const AssetBuildContext& context) const override;
    void describe(const ImportableC& importable, nlohmann::json& entry,
                  const AssetDescribeContext& context) const override;
    std::vector<std::string> outline(const ImportableC& importable, const AssetDescribeContext& context) const override;
    const CompositionC* nested_composition(const ImportableC& importable) const override;
};

// "Scene to Image": "scene", the entry whose composition it renders, and "shared_buffer", the
// "Shared Buffer" entry it draws into (null or left out: none, it draws into its own buffer).
// inspect prints positions in the file list, as the document stores them; build also takes the
// name of a "Scene" (or "Shared Buffer") entry, which must be the only one of that name.
class SceneToImageAssets final : public AssetHandler {
public:
    ClassId get_class_id() const override;
    std::span<const std::string_view> get_fields() const override;
    void import(ImportableC& importable, const JsonPath& entry, const AssetBuildContext& context) const override;
    void describe(const ImportableC& importable, nlohmann::json& entry,
                  const AssetDescribeContext& context) const override;
    std::vector<std::string> outline(const ImportableC& importable, const AssetDescribeContext& context) const override;
};

// "Shared Buffer": the stored "width" and "height" of the buffer it lends.
class SharedBufferAssets final : public AssetHandler {
public:
    ClassId get_class_id() const override;
    std::span<const std::string_view> get_fields() const override;
    void import(ImportableC& importable, const JsonPath& entry, const AssetBuildContext& context) const override;
    void describe(const ImportableC& importable, nlohmann::json& entry,
                  const AssetDescribeContext& context) const override;
    std::vector<std::string> outline(const ImportableC& importable, const AssetDescribeContext& context) const override;
};

}  // namespace lumivera
