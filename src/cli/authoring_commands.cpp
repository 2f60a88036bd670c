/*
 * Registers check, classes and schema on the parser and runs whichever was parsed. classes and
 * schema share one catalogue, built from a fresh registry of all classes and the built-in asset
 * handlers.
 */
#include "cli/authoring_commands.h"

#include "plugins/builtin_classes.h"
#include "platform/diagnostics.h"
#include "authoring/class_catalogue.h"
#include "authoring/class_reference.h"
#include "cli/exit_codes.h"
#include "core/class_registry.h"

#include <CLI/CLI.hpp>

#include <ostream>

namespace lumivera {

// Members are initialised in declaration order, so check_options_ exists before add_check_command
// binds check_ to it.
AuthoringCommands::AuthoringCommands(CLI::App& app)
    : check_(add_check_command(app, check_options_)),
      classes_(
          app.add_subcommand("classes", "List every class a description can name, with its groups and parameters")),
      schema_(app.add_subcommand("schema", "Print a JSON Schema of descriptions, for editors"))
{
    classes_->add_option("NAME", class_name_, "only this class (its class name, any case)");
}

bool AuthoringCommands::parsed() const
{
    return check_->parsed() || classes_->parsed() || schema_->parsed();
}

int AuthoringCommands::run(std::ostream& out, std::ostream& err) const
{
    // check builds its own registry inside run_check, so it returns before the catalogue is made.
    if (check_->parsed()) return run_check(check_options_, out, err);
    ClassRegistryC registry;
    register_all_classes(registry);
    const nlohmann::json catalogue = class_catalogue(registry, builtin_asset_handlers());
    if (schema_->parsed()) {
        out << description_schema(catalogue).dump(1) << '\n';
        return kExitDone;
    }
    std::string problem;
    // When print_classes refuses, the reason is in problem and the exit is a usage error.
    if (print_classes(catalogue, class_name_, out, problem)) return kExitDone;
    Diagnostics(err, "classes").say(problem);
    return kExitUsage;
}

}  // namespace lumivera
