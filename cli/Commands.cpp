// The one place where qel's subcommands are listed. Adding one: write
// <Name>Command.cpp with a `Command <name>Command()` and list it here.

#include "cli/Command.h"

namespace qel {

Command infoCommand();
Command exportCommand();
Command searchCommand();
Command verifyCommand();
Command importCommand();
Command putCommand();
Command rekeyCommand();
Command indexCommand();
Command newCommand();
Command deleteCommand();
Command keyCommand();

std::vector<Command> allCommands() {
    return {
        infoCommand(), exportCommand(), searchCommand(), verifyCommand(), newCommand(), importCommand(),
        putCommand(),  deleteCommand(), rekeyCommand(),  indexCommand(),  keyCommand(),
    };
}

}  // namespace qel
