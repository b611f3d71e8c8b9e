#pragma once
// The viewer's command line: "qel-viewer [DATABASE]", --help, --version.
// DATABASE is what the Database setting accepts and takes its place for this
// run. Secrets are never taken from the command line: there is no option for
// them, and an unknown option is refused.

#include <QString>
#include <QStringList>

namespace qel::viewer {

struct ViewerArguments {
    enum class Action { Run, Help, Version, Refuse };
    Action action = Action::Run;
    QString database;  // empty: as the settings say
    QString text;      // Help, Version: what to print; Refuse: what is wrong
};

// arguments[0] is the program. Uses the application's name and version.
ViewerArguments parseViewerArguments(const QStringList& arguments);

}  // namespace qel::viewer
