// `lumivera-fuzz-seed DESC.json -o DOC.dmo`: `lumivera build` with the fuzz classes registered,
// so that seed documents can hold the parameter effect and the referring importable.
// `lumivera-fuzz-seed --cycle -o DOC.dmo`: the document whose nested scene, rendered picture and
// 3D texture refer to each other, with a spline: content the builder's descriptions cannot hold.

#include "plugins/builtin_classes.h"
#include "cli/build.h"
#include "core/class_registry.h"
#include "support/cycle_document.h"
#include "support/fuzz_classes.h"
#include "timeline/document.h"

#include <CLI/CLI.hpp>

#include <iostream>

int main(int argc, char** argv)
{
    CLI::App app("Writes a seed document for the fuzzers");
    lumivera::BuildOptions options;
    bool cycle = false;
    app.add_option("DESC", options.description, "the description (the schema inspect --json prints)");
    app.add_flag("--cycle", cycle, "write the document of referring scenes, pictures and textures instead");
    app.add_option("-o,--output", options.output, "the document to write (.dmo)")->required();
    CLI11_PARSE(app, argc, argv);
    lumivera::ClassRegistryC registry;
    lumivera::fuzz::register_fuzz_classes(registry);
    if (cycle) {
        lumivera::Document document(registry);
        const std::string scratch = options.output + ".scene";
        const bool filled = lumivera::test::fill_cycle_document(document, scratch);
        std::remove(scratch.c_str());
        if (!filled || document.save(options.output) != 0) {
            std::cerr << options.output << ": cannot write the cycle document\n";
            return 1;
        }
        return 0;
    }
    if (options.description.empty()) {
        std::cerr << "a description or --cycle is needed\n";
        return 1;
    }
    return lumivera::run_build(options, registry, lumivera::builtin_asset_handlers(), std::cerr);
}
