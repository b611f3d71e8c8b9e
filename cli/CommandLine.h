#pragma once
// qel's command line read into the subcommand to run, without running it and
// without touching a file or a database: main() runs what it gives, and the
// fuzzing harness checks the parsing alone.

#include "cli/Command.h"

#include <CLI/CLI.hpp>

#include <memory>
#include <string>
#include <vector>

namespace qel {

struct ParsedCommandLine {
    // The subcommand to run when the arguments were accepted; empty otherwise.
    RunCommand run;
    // When there is nothing to run: the exit status (0 after --help, --version).
    int status = ExitOk;
    std::string output;  // for standard output: help or version
    std::string error;   // for standard error: what is wrong, whole lines
    // Holds the subcommands' options, which `run` may still read.
    std::unique_ptr<CLI::App> app;
};

// `arguments` without the program's name.
ParsedCommandLine parseCommandLine(const std::vector<std::string>& arguments);

// Whether a command-line word is an option that names a secret ("--password",
// "--key-prefix=..."): refused, whatever the subcommand, before anything else.
bool namesSecretOption(const std::string& argument);

}  // namespace qel
