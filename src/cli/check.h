#pragma once

#include "describe/asset_handler.h"

#include <iosfwd>
#include <string>

namespace CLI {
class App;
}

namespace lumivera {

class ClassRegistryC;

struct CheckOptions {
    std::string path;  // a document, or a JSON description (.json)
};

// Adds the `check DOC.dmo|DESC.json` subcommand, filling `options`.
CLI::App* add_check_command(CLI::App& app, CheckOptions& options);

// Prints to `out` the warnings of document_warnings for a document, or for the document a
// description builds (nothing is written), one line each: exit code 0 when there are none
// ("PATH: no warnings"), 1 when there are, and 1 after one line on `err` when the file cannot be
// loaded or built. The classes and handlers default to the program's own.
int run_check(const CheckOptions& options, std::ostream& out, std::ostream& err);
int run_check(const CheckOptions& options, ClassRegistryC& registry, AssetHandlers handlers, std::ostream& out,
              std::ostream& err);

}  // namespace lumivera
