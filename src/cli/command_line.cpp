#include "cli/command_line.h"

#include "platform/diagnostics.h"
#include "cli/capture_commands.h"
#include "cli/authoring_commands.h"
#include "cli/build.h"
#include "cli/exit_codes.h"
#include "cli/inspect.h"
#include "cli/join.h"
#include "cli/play.h"
#include "cli/render.h"
#include "cli/thumbnail.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <string>
#include <vector>

namespace lumivera {

namespace {

// The parser with every command on it and the options each fills in.
struct Commands {
    explicit Commands(std::string_view version)
    {
        app.set_version_flag("--version", "lumivera " + std::string(version));
    }

    CLI::App app{"Lumivera Player: plays, renders, inspects and builds Lumivera demo documents"};
    InspectOptions inspect_options;
    CLI::App* inspect = add_inspect_command(app, inspect_options);
    BuildOptions build_options;
    CLI::App* build = add_build_command(app, build_options);
    PlayOptions play_options;
    CLI::App* play = add_play_command(app, play_options);
    RenderOptions render_options;
    CLI::App* render = add_render_command(app, render_options);
    ThumbnailRequest thumbnail_request;
    CLI::App* thumbnail = add_thumbnail_command(app, thumbnail_request);
    JoinOptions join_options;
    CLI::App* join = add_join_command(app, join_options);
    const AuthoringCommands authoring{app};  // check, classes, schema
    const CaptureCommands capture{app};      // capture, and the tasks it runs
};

CommandOptions options_of(const CLI::App& command, const std::string& name)
{
    CommandOptions listed{name, {}};
    for (const CLI::Option* option : command.get_options()) {
        // Options kept out of --help (an empty group) are the program's own, not a person's.
        if (option->get_group().empty()) continue;
        for (const std::string& short_name : option->get_snames()) listed.options.push_back("-" + short_name);
        for (const std::string& long_name : option->get_lnames()) listed.options.push_back("--" + long_name);
    }
    return listed;
}

}  // namespace

std::vector<CommandOptions> command_line_options()
{
    const Commands commands("");
    std::vector<CommandOptions> listed{options_of(commands.app, "")};
    // Commands kept out of --help are the ones a capture's batch jobs run.
    for (const CLI::App* command :
         commands.app.get_subcommands([](const CLI::App* command) { return !command->get_group().empty(); }))
        listed.push_back(options_of(*command, command->get_name()));
    return listed;
}

int run_command_line(int argc, char** argv, std::string_view version)
{
    Commands commands(version);
    CLI::App& app = commands.app;
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // --help and --version end here with 0.
        if (error.get_exit_code() == 0) return app.exit(error);
        // Every mistake in the arguments is one line from the command it was given to.
        const std::vector<CLI::App*> given = app.get_subcommands();
        const std::string command = given.empty() ? std::string() : given.back()->get_name();
        Diagnostics(std::cerr, command)
            .say(std::string(error.what()) + " (lumivera " + command + (command.empty() ? "" : " ") +
                 "--help tells more)");
        return kExitUsage;
    }

    if (commands.inspect->parsed()) return run_inspect(commands.inspect_options, std::cout, std::cerr);
    if (commands.build->parsed()) return run_build(commands.build_options, std::cerr);
    if (commands.play->parsed()) return run_play(commands.play_options, std::cerr);
    if (commands.render->parsed()) return run_render(commands.render_options, std::cout, std::cerr);
    if (commands.thumbnail->parsed()) return run_thumbnail(commands.thumbnail_request, std::cerr);
    if (commands.join->parsed()) return run_join(commands.join_options, std::cerr);
    if (commands.capture.parsed()) return commands.capture.run(std::cout, std::cerr);
    if (commands.authoring.parsed()) return commands.authoring.run(std::cout, std::cerr);
    // Without a command: the player, with the document and soundtrack beside the executable (or
    // where an installed lumivera keeps them).
    return run_bare_player(std::cerr);
}

}  // namespace lumivera
