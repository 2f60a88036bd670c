#pragma once

#include "cli/check.h"

#include <iosfwd>
#include <string>

namespace CLI {
class App;
}

namespace lumivera {

// The commands that help people write descriptions, registered together: `check FILE` (the
// warnings of a document or description), `classes [NAME]` (every class with its groups and
// parameters) and `schema` (a JSON Schema of descriptions), both generated from the registry.
class AuthoringCommands {
public:
    explicit AuthoringCommands(CLI::App& app);
    AuthoringCommands(const AuthoringCommands&) = delete;
    AuthoringCommands& operator=(const AuthoringCommands&) = delete;

    // Whether the command line named one of them.
    bool parsed() const;
    // Runs the one named; returns its exit code.
    int run(std::ostream& out, std::ostream& err) const;

private:
    CheckOptions check_options_;
    std::string class_name_;
    CLI::App* check_;
    CLI::App* classes_;
    CLI::App* schema_;
};

}  // namespace lumivera
