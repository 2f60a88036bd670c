// `lumivera-fuzz-seed DESC.json -o DOC.dmo`: `lumivera build` with the fuzz classes registered,
// so that seed documents can hold the parameter effect and the referring importable.

#include "cli/build.h"
#include "core/class_registry.h"
#include "fuzz_classes.h"

#include <CLI/CLI.hpp>

#include <iostream>

int main(int argc, char** argv)
{
    CLI::App app("Writes a seed document for the document fuzzer");
    lumivera::BuildOptions options;
    app.add_option("DESC", options.description, "the description (the schema inspect --json prints)")->required();
    app.add_option("-o,--output", options.output, "the document to write (.dmo)")->required();
    CLI11_PARSE(app, argc, argv);
    lumivera::ClassRegistryC registry;
    lumivera::fuzz::register_fuzz_classes(registry);
    return lumivera::run_build(options, registry, lumivera::builtin_asset_handlers(), std::cerr);
}
