// qel: the viewer's command-line companion. Subcommands work on a database the
// way the viewer reads it, with the same settings (see Commands.cpp).

#include "cli/CommandLine.h"
#include "cli/Messages.h"
#include "cli/StandardStreams.h"
#include "data/ServerNotices.h"

#include <QCoreApplication>

#include <sys/prctl.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

using namespace qel;

int main(int argc, char* argv[]) {
    // The prefix and the password live in this process's memory: no core file
    // keeps them, and no other program of the user reads them through /proc.
    prctl(PR_SET_DUMPABLE, 0);
    reserveStandardStreams();
    QCoreApplication application(argc, argv);
    qel::data::setServerNoticeSink(messages::serverNotice);
    const ParsedCommandLine parsed = parseCommandLine(std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
    std::fputs(parsed.output.c_str(), stdout);
    std::fputs(parsed.error.c_str(), stderr);
    if (!parsed.run) return parsed.status;
    try {
        return parsed.run();
    } catch (const std::exception& e) {
        messages::error(e.what());
        return ExitError;
    }
}
