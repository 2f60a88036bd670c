/*
 * Shows how an asset handler carries a class through build, inspect and extract, using a handler
 * for the test importable class whose file name is read from a text file. The document JSON is
 * built with the handler table, inspected as an outline and as JSON, and extracted to a folder.
 * The extracted JSON is then built again and must give the same name. A build without the handler
 * must refuse the class's asset field as unknown. Every built-in handler must be found again by
 * its own class id.
 */
#include "describe/asset_handler.h"

#include "plugins/builtin_asset_handlers.h"
#include "plugins/builtin_classes.h"
#include "cli/build.h"
#include "cli/inspect.h"
#include "core/class_registry.h"
#include "describe/json_path.h"
#include "support/temp_files.h"
#include "support/test_classes.h"
#include "timeline/document.h"
#include "timeline/file_handle.h"
#include "timeline/file_list.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>
#include <string>

namespace lumivera {
namespace {

using nlohmann::json;
using test::TempDir;

// Reads the whole file as text; a path that cannot be opened gives an empty string.
std::string read_text(const std::filesystem::path& path)
{
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A handler as a new importable class adds one: the test importable's name comes from a text
// file ("label_file"), inspect gives its length, --extract writes it back.
class LabelAssets final : public AssetHandler {
public:
    // Handlers are looked up by this class id, so this one applies only to test importables.
    ClassId get_class_id() const override { return test::kTestImportableClassId; }
    // These are the entry keys this handler owns; the built-in test below requires such keys never
    // clash with the common entry keys.
    std::span<const std::string_view> get_fields() const override { return kFields; }
    void import(ImportableC& importable, const JsonPath& entry, const AssetBuildContext& context) const override
    {
        // An entry without label_file leaves the importable as it is.
        if (!entry.has("label_file")) return;
        // The label file is found relative to the build context's base folder.
        const std::filesystem::path path = context.base / entry["label_file"].as_text(4096);
        if (!std::filesystem::exists(path)) entry["label_file"].fail("no such file");
        importable.set_file_name(read_text(path));
    }
    void describe(const ImportableC& importable, json& entry, const AssetDescribeContext&) const override
    {
        // Length in characters: 7 for "seven!!", as the JSON check below expects.
        entry["label_length"] = std::string(importable.get_file_name()).size();
    }
    std::vector<std::string> outline(const ImportableC& importable, const AssetDescribeContext&) const override
    {
        return {"label of " + std::to_string(std::string(importable.get_file_name()).size()) + " characters"};
    }
    bool extract(const ImportableC& importable, int index, const std::filesystem::path& dir,
                 std::string& error) const override
    {
        // Asset files are named by the entry's index, so entry 1 writes label1.txt.
        std::ofstream out(dir / name(index));
        out << importable.get_file_name();
        if (!out) error = "cannot write " + (dir / name(index)).string();
        // The stream state after writing decides success; error is set only on failure.
        return bool(out);
    }
    void add_extracted_paths(json& entry, int index, const std::filesystem::path& dir) const override
    {
        entry["label_file"] = (dir / name(index)).string();
        // The derived length is removed, since the extracted file now carries the label itself.
        entry.erase("label_length");
    }

private:
    static constexpr std::string_view kFields[] = {"label_file", "label_length"};
    static std::string name(int index) { return "label" + std::to_string(index) + ".txt"; }
};

TEST(AssetHandlers, OneEntryCarriesAClassThroughBuildInspectAndExtract)
{
    TempDir dir;
    ClassRegistryC registry;
    test::register_test_classes(registry);
    const LabelAssets labels;
    // The handler table passed to build and inspect. An empty table below shows the class then
    // accepts no asset fields.
    const AssetHandler* const table[] = {&labels};

    {
        std::ofstream(dir.file("label.txt")) << "seven!!";
        std::ofstream(dir.file("demo.json")) << R"({"files": [{"folder": true, "name": "assets"},
            {"class_name": "Test Importable", "label_file": "label.txt"}],
            "devices": [{"name": "Test Device"}]})";
    }
    std::ostringstream err;
    ASSERT_EQ(run_build({dir.file("demo.json"), dir.file("demo.dmo")}, registry, table, err), 0) << err.str();
    // Without the entry the class has no asset fields.
    EXPECT_EQ(run_build({dir.file("demo.json"), dir.file("other.dmo")}, registry, {}, err), 1);
    EXPECT_NE(err.str().find("files[1].label_file: unknown field"), std::string::npos) << err.str();

    InspectOptions options;
    options.path = dir.file("demo.dmo");
    std::ostringstream outline;
    ASSERT_EQ(run_inspect(options, registry, outline, err, table), 0) << err.str();
    // The outline line is indented under the file's own line.
    EXPECT_NE(outline.str().find("\n      label of 7 characters\n"), std::string::npos) << outline.str();

    options.json = true;
    std::ostringstream described;
    ASSERT_EQ(run_inspect(options, registry, described, err, table), 0) << err.str();
    EXPECT_EQ(json::parse(described.str())["files"][1]["label_length"], 7);

    options.extract_dir = dir.file("extracted");
    std::ostringstream extracted;
    ASSERT_EQ(run_inspect(options, registry, extracted, err, table), 0) << err.str();
    const json entry = json::parse(extracted.str())["files"][1];
    EXPECT_EQ(entry["label_file"], dir.file("extracted/label1.txt"));
    EXPECT_EQ(read_text(dir.file("extracted/label1.txt")), "seven!!");
    // The folder at index 0 has no handler, so nothing is extracted for it.
    EXPECT_FALSE(std::filesystem::exists(dir.file("extracted/label0.txt")));  // folders have no assets

    // The extracted JSON builds the same document again.
    std::ofstream(dir.file("again.json")) << extracted.str();
    // Round trip: the extracted JSON builds again, and the name read back matches the original
    // label.
    ASSERT_EQ(run_build({dir.file("again.json"), dir.file("again.dmo")}, registry, table, err), 0) << err.str();
    Document again(registry);
    ASSERT_EQ(again.load(dir.file("again.dmo")), 0);
    EXPECT_STREQ(again.get_file_list().get_file(1)->get_importable()->get_file_name(), "seven!!");
}

TEST(AssetHandlers, BuiltinTableHasOneHandlerPerClass)
{
    const AssetHandlers handlers = builtin_asset_handlers();
    ASSERT_FALSE(handlers.empty());
    for (size_t i = 0; i < handlers.size(); ++i) {
        // Each handler must be the one found for its own class id, so no two handlers share a
        // class.
        EXPECT_EQ(find_asset_handler(handlers, handlers[i]->get_class_id()), handlers[i]);
        for (std::string_view field : handlers[i]->get_fields())
            for (std::string_view common : {"index", "folder", "name", "class_id", "class_name", "parent_index"})
                EXPECT_NE(field, common);
    }
    // An id no handler claims and a null id both find nothing.
    EXPECT_EQ(find_asset_handler(handlers, ClassId{0x7e57, 0x7e57}), nullptr);
    EXPECT_EQ(find_asset_handler(handlers, nullptr), nullptr);
}

}  // namespace
}  // namespace lumivera
