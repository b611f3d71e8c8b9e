#pragma once
// A subcommand of qel: its name, a one-line summary, and how it is defined.
// Each subcommand lives in its own file and is listed once, in Commands.cpp.

#include <CLI/CLI.hpp>

#include <functional>
#include <vector>

namespace qel {

// Exit statuses shared by every subcommand.
enum ExitStatus : int {
    ExitOk = 0,
    ExitFindings = 1,  // search: nothing matched; verify: rows look wrong; export: rows left out
    ExitError = 2,     // bad arguments, settings, database, files
    ExitInterrupted = 130,
};

using RunCommand = std::function<int()>;

struct Command {
    const char* name;
    const char* summary;
    // Adds the subcommand's arguments and options to `sub`; the returned
    // function runs the subcommand once the command line is parsed.
    std::function<RunCommand(CLI::App& sub)> define;
};

// Every subcommand, in the order `qel --help` lists them.
std::vector<Command> allCommands();

}  // namespace qel
