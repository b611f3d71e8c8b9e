// qel: the viewer's command-line companion. Subcommands work on a database the
// way the viewer reads it, with the same settings (see Commands.cpp).

#include "Command.h"
#include "Messages.h"

#include <QCoreApplication>

#include <algorithm>
#include <exception>
#include <string>

#ifndef QEL_VERSION
// Used only when the build does not define a version itself.
#define QEL_VERSION "1.0.0"
#endif

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    CLI::App app("qel " QEL_VERSION ": export, search and check the enciphered pages of a question database.\n"
                 "The content key prefix and the database password come from the environment\n"
                 "(QEL_CONTENT_KEY_PREFIX, QEL_DATABASE_PASSWORD) or the viewer's settings file,\n"
                 "or are asked for when standard input is a terminal; never from the command line.",
                 "qel");
    app.set_version_flag("--version", "qel " QEL_VERSION);
    app.require_subcommand(1);
    app.fallthrough(false);

    RunCommand run;
    for (const Command& command : allCommands()) {
        CLI::App* sub = app.add_subcommand(command.name, command.summary);
        // define adds the subcommand's options and returns what to run. The callback merely stores
        // it, so the work starts after the parse, outside the handlers for parse errors.
        RunCommand runThis = command.define(*sub);
        sub->callback([&run, runThis] { run = runThis; });
    }

    // CLI11 would only say that a subcommand is required.
    if (argc > 1 && argv[1][0] != '-') {
        // Checked before the parse, so that the message can list the known names. A first argument
        // starting with "-" is an option and left to the parser.
        const std::string word = argv[1];
        const auto commands = allCommands();
        const bool known = std::any_of(commands.begin(), commands.end(),
                                       [&](const Command& command) { return word == command.name; });
        if (!known) {
            std::string names;
            for (const Command& command : commands)
                names += std::string(names.empty() ? "" : ", ") + command.name;
            messages::error(("unknown subcommand \"" + word + "\" (known: " + names + ")").c_str());
            return ExitError;
        }
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        // Help and version requests arrive as exceptions derived from ParseError, so they have to
        // be caught before it to keep their successful exit status.
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        app.exit(e);
        // The library's own error codes are replaced by the one status that qel uses for errors.
        return ExitError;
    }
    try {
        // run is set by now: exactly one subcommand is required, and its callback has stored it.
        return run();
    } catch (const std::exception& e) {
        messages::error(e.what());
        return ExitError;
    }
}
