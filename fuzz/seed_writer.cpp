// `lumivera-fuzz-seed DESC.json -o DOC.dmo`: `lumivera build` with the fuzz classes registered,
// so that seed documents can hold the parameter effect and the referring importable. A picture
// file entry may list PNG files in "seed_pictures" (paths relative to the description) when the
// builder has no picture importer of its own.

#include "cli/build.h"
#include "cli/json_path.h"
#include "core/class_registry.h"
#include "fuzz_classes.h"
#include "plugins/image/png_file.h"
#include "plugins/image/png_image.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <iostream>

namespace {

lumivera::AssetImporter seed_picture_importer()
{
    using namespace lumivera;
    return {PngImageC::kClassId,
            {"seed_pictures"},
            [](ImportableC& importable, const JsonPath& entry, const std::filesystem::path& base) {
                if (!entry.has("seed_pictures")) return;
                auto& image = dynamic_cast<PngImageC&>(importable);
                const JsonPath list = entry["seed_pictures"];
                list.expect_array();
                for (size_t i = 0; i < list.size(); ++i) {
                    PngPicture picture;
                    std::string error;
                    if (!read_png_file((base / list[i].as_text(4096)).string(), picture, error)) list[i].fail(error);
                    flip_rows(picture.pixels, picture.width, picture.height, picture.bits_per_pixel / 8);
                    if (!image.add_picture(picture.width, picture.height, picture.bits_per_pixel, picture.pixels))
                        list[i].fail("not a picture the image can hold");
                }
            }};
}

}  // namespace

int main(int argc, char** argv)
{
    CLI::App app("Writes a seed document for the document fuzzer");
    lumivera::BuildOptions options;
    app.add_option("DESC", options.description, "the description (the schema inspect --json prints)")->required();
    app.add_option("-o,--output", options.output, "the document to write (.dmo)")->required();
    CLI11_PARSE(app, argc, argv);
    lumivera::ClassRegistryC registry;
    lumivera::fuzz::register_fuzz_classes(registry);
    std::vector<lumivera::AssetImporter> importers = lumivera::builtin_asset_importers();
    if (std::none_of(importers.begin(), importers.end(),
                     [](const auto& i) { return i.class_id == lumivera::PngImageC::kClassId; }))
        importers.push_back(seed_picture_importer());
    return lumivera::run_build(options, registry, importers, std::cerr);
}
