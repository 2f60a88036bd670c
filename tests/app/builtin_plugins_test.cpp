#include "plugins/builtin_asset_handlers.h"
#include "plugins/builtin_classes.h"

#include "core/class_registry.h"
#include "plugins/image/png_image.h"
#include "plugins/scene/scene.h"
#include "plugins/scene/scene_to_image.h"
#include "plugins/scene/shared_buffer.h"
#include "plugins/scene3d/ase_importer.h"
#include "plugins/spline/spline_importer.h"
#include "timeline/importable.h"

#include <gtest/gtest.h>

#include <vector>

namespace lumivera {
namespace {

// The plug-ins' handlers, gathered in the player's order of classes: pictures, 3D scenes,
// splines, then the nested scenes the application registers.
TEST(BuiltinPlugins, AssetHandlersComeInThePlayersOrderOfClasses)
{
    std::vector<ClassId> ids;
    for (const AssetHandler* handler : builtin_asset_handlers()) ids.push_back(handler->get_class_id());
    const std::vector<ClassId> expected = {PngImageC::kClassId, AseImporterC::kClassId,  SplineImporterC::kClassId,
                                           SceneC::kClassId,    SceneToImageC::kClassId, SharedBufferC::kClassId};
    EXPECT_EQ(ids, expected);
    // The table is made once.
    EXPECT_EQ(builtin_asset_handlers().data(), builtin_asset_handlers().data());
}

// A plug-in gives handlers only for the importables it registers.
TEST(BuiltinPlugins, EveryAssetHandlerServesARegisteredImportable)
{
    ClassRegistryC registry;
    register_all_classes(registry);
    for (const AssetHandler* handler : builtin_asset_handlers()) {
        ImportableC* importable = registry.create_as<ImportableC>(handler->get_class_id());
        ASSERT_NE(importable, nullptr) << handler->get_class_id().to_string();
        EXPECT_EQ(importable->get_class_id(), handler->get_class_id());
        importable->release();
    }
}

}  // namespace
}  // namespace lumivera
