/*
 * Turns the argument list into a value saying what the program should do next: run, print help or
 * version text, or refuse with a message. Nothing is printed and the process is not ended here;
 * the caller acts on the returned action and text. A parse error is looked at first, then help,
 * then version, and last the number of databases, so the first that applies decides the result.
 */
#include "viewer/startup/ViewerArguments.h"

#include "settings/Settings.h"

#include <QCommandLineParser>
#include <QCoreApplication>

using namespace qel;

namespace qel::viewer {

namespace {

QString description() {
    using namespace qel::settings;
    // The seven values go into one arg call, which replaces the markers in a single pass. A
    // percent sign in the settings path is therefore not taken for a later marker, as it could be
    // with chained calls.
    return QCoreApplication::translate(
               "ViewerArguments",
               "Shows the tasks and answers of a question-and-answer database with enciphered pages.\n\n"
               "Without DATABASE the database is taken from %1, else from \"%2=\" in the\n"
               "settings file %3,\nelse 1.mdb in the current directory or beside the program, "
               "else the demo.\n"
               "The secrets (%4, %5) come from the environment variables\n"
               "%6 and %7 or the settings file, or are asked for at start-up;\n"
               "never from the command line.\n"
               "QEL_VIEWER_DIAGNOSTICS=1 shows the browser engine's start-up diagnostics.")
        .arg(DatabaseVariable, DatabaseKey, SettingsPlaces::defaultUserFile(), PrefixKey, PasswordKey, PrefixVariable,
             PasswordVariable);
}

}  // namespace

ViewerArguments parseViewerArguments(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(description());
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.addPositionalArgument(
        QStringLiteral("DATABASE"),
        QCoreApplication::translate("ViewerArguments",
                                    "The database to open: a file (SQLite or Jet .mdb), or whatever the "
                                    "Database setting accepts."),
        QStringLiteral("[DATABASE]"));

    ViewerArguments result;
    const QString program = QCoreApplication::applicationName();
    // Fills the shared result and returns a copy, so a caller can refuse in one return statement.
    // Text typed by the user may be part of the message; it is put in together with the program
    // name in one pass.
    const auto refuse = [&](const QString& what) {
        result.action = ViewerArguments::Action::Refuse;
        result.text = QCoreApplication::translate("ViewerArguments", "%1: %2\nTry '%1 --help' for more information.")
                          .arg(program, what);
        return result;
    };
    // parse only reports, where process would print and exit by itself. An unknown option beside
    // --help is refused, since this test comes first.
    if (!parser.parse(arguments)) return refuse(parser.errorText());
    if (parser.isSet(help)) {
        result.action = ViewerArguments::Action::Help;
        result.text = parser.helpText();
        return result;
    }
    if (parser.isSet(version)) {
        result.action = ViewerArguments::Action::Version;
        result.text = program + ' ' + QCoreApplication::applicationVersion() + '\n';
        return result;
    }
    const QStringList positional = parser.positionalArguments();
    // Reached only without --help and --version, so "--help a b" still gives the help, while "a b"
    // is refused with "not 2".
    if (positional.size() > 1)
        return refuse(
            QCoreApplication::translate("ViewerArguments", "one database at most, not %1").arg(positional.size()));
    if (!positional.isEmpty()) {
        // An empty name has to be refused: an empty database field means that the settings choose,
        // so "" would quietly open a different bank than the one asked for.
        if (positional[0].isEmpty())
            return refuse(QCoreApplication::translate("ViewerArguments", "the database name is empty"));
        result.database = positional[0];
    }
    return result;
}

}  // namespace qel::viewer
