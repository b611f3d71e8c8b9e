// The command line: what it accepts and refuses, --help and --version from the
// real program, a database named on it, and a quiet start unless the browser
// engine's diagnostics are asked for; a signal ends it as a close does.

#include "settings/Settings.h"
#include "tests/viewer/TestSupport.h"
#include "viewer/startup/ViewerArguments.h"

#include <QDir>
#include <QProcess>

#include <csignal>

using namespace qel;
using namespace qel::settings;
using namespace qel::viewer;

using namespace qeltest;

// The parsing table carries this enum through QVariant, stored by addColumn and read back by
// QFETCH, which needs the type declared to Qt's meta-type system. The declaration stands outside
// the namespaces, as the macro requires.
Q_DECLARE_METATYPE(ViewerArguments::Action)

namespace {

// The status stays -1 when the program did not start or had to be ended, so a comparison with a
// real exit status such as 0 or 2 fails in both cases.
struct Run {
    int status = -1;
    bool stillRunning = false;
    QString out;
    QString err;
};

// Runs the viewer; one that is still running after `seconds` is ended.
Run runViewer(const QStringList& arguments, const QProcessEnvironment& environment, int seconds = 30) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(QEL_PROJECT1), arguments);
    Run run;
    if (!process.waitForStarted()) return run;
    // Running out of time is not a failure here: a window that stays open is what some tests want,
    // and they read it from this flag.
    run.stillRunning = !process.waitForFinished(seconds * 1000);
    if (run.stillRunning) {
        // A polite end comes first, with ten seconds to close, then a forced one. The last wait
        // collects the process, so its output is complete before it is read below.
        process.terminate();
        if (!process.waitForFinished(10000)) process.kill();
        process.waitForFinished();
    } else {
        run.status = process.exitCode();
    }
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

QProcessEnvironment viewerEnvironment() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The prefix goes in through the environment. The diagnostics variable is taken out because
    // the tester's shell may have it set, and the quiet start expects an empty error output.
    environment.insert("QEL_CONTENT_KEY_PREFIX", demoPrefix());
    environment.remove("QEL_VIEWER_DIAGNOSTICS");
    return environment;
}

// The same, with its home and settings in `dir`.
QProcessEnvironment viewerEnvironmentIn(const QTemporaryDir& dir) {
    QProcessEnvironment environment = viewerEnvironment();
    environment.insert("HOME", dir.path());
    // HOME alone is not enough: an XDG_CONFIG_HOME inherited from the tester's session would take
    // precedence over the .config directory under it.
    environment.insert("XDG_CONFIG_HOME", dir.filePath(".config"));
    return environment;
}

}  // namespace

// Two kinds of tests: the parsing and settings ones call the functions in this process, the others
// start the built viewer and judge it by its output, exit and page directories.
class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // The name and version expected by the "--version" row come from here. They belong to the
        // test process alone; the started program reports QEL_VERSION instead.
        QCoreApplication::setApplicationName("qel-viewer");
        QCoreApplication::setApplicationVersion("9.8.7");
    }

    void parsing_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<ViewerArguments::Action>("action");
        QTest::addColumn<QString>("database");
        // An empty entry is contained in every text, so rows with "" check only the action and the
        // database.
        QTest::addColumn<QString>("text");  // part of the text
        using A = ViewerArguments::Action;
        QTest::newRow("nothing") << QStringList{} << A::Run << ""
                                 << "";
        QTest::newRow("a database") << QStringList{"1.mdb"} << A::Run << "1.mdb"
                                    << "";
        QTest::newRow("a name starting with a dash, after --")
            << QStringList{"--", "-x.sqlite"} << A::Run << "-x.sqlite"
            << "";
        QTest::newRow("--help") << QStringList{"--help"} << A::Help << ""
                                << "[DATABASE]";
        QTest::newRow("-h") << QStringList{"-h"} << A::Help << ""
                            << "never from the command line";
        QTest::newRow("--version") << QStringList{"--version"} << A::Version << ""
                                   << "qel-viewer 9.8.7";
        QTest::newRow("two databases") << QStringList{"a.mdb", "b.mdb"} << A::Refuse << ""
                                       << "one database at most";
        // An empty argument is not the same as none: it is refused, while the "nothing" row runs.
        QTest::newRow("empty name") << QStringList{""} << A::Refuse << ""
                                    << "empty";
        QTest::newRow("unknown option") << QStringList{"--fast"} << A::Refuse << ""
                                        << "Unknown option 'fast'";
        // No option takes a secret, and a refused one is not repeated with its value.
        QTest::newRow("a password") << QStringList{"--password=hunter2"} << A::Refuse << ""
                                    << "'password'";
        // Here the value is an argument of its own, not joined with "=", and the refusal has to
        // point to --help.
        QTest::newRow("a prefix") << QStringList{"--ContentKeyPrefix", "x"} << A::Refuse << ""
                                  << "--help";
    }

    void parsing() {
        QFETCH(QStringList, arguments);
        QFETCH(ViewerArguments::Action, action);
        QFETCH(QString, database);
        QFETCH(QString, text);
        // The parser expects the program's name first, as in argv, so the row's arguments follow
        // it.
        const ViewerArguments line = parseViewerArguments(QStringList{"qel-viewer"} + arguments);
        QCOMPARE(line.action, action);
        QCOMPARE(line.database, database);
        QVERIFY2(line.text.contains(text), qPrintable(line.text));
        QVERIFY(!line.text.contains("hunter2"));
    }

    // The database on the command line goes before QEL_DATABASE and the file.
    void databaseArgumentFirst() {
        const QTemporaryDir dir;
        SettingsPlaces places;
        places.environment.insert("QEL_DATABASE", "from-environment.sqlite");
        places.userFile = dir.filePath("viewer.ini");
        places.programDir = dir.path();
        places.currentDir = dir.path();
        // Both directories are the temporary one, so the relative name comes out as an absolute
        // path inside it. The user file was never written and adds nothing.
        QCOMPARE(readSettings(places).databasePath, dir.filePath("from-environment.sqlite"));
        places.databaseArgument = "sub/given.sqlite";
        QCOMPARE(readSettings(places).databasePath, dir.filePath("sub/given.sqlite"));
    }

    void helpAndVersionFromTheProgram() {
        const Run help = runViewer({"--help"}, viewerEnvironment());
        QCOMPARE(help.status, 0);
        QVERIFY2(help.out.contains("[DATABASE]") && help.out.contains("--version"), qPrintable(help.out));
        const Run version = runViewer({"--version"}, viewerEnvironment());
        QCOMPARE(version.status, 0);
        // An exact comparison: the version line and its newline are all that may be on standard
        // output.
        QCOMPARE(version.out, QString("qel-viewer %1\n").arg(QEL_VERSION));
        const Run refused = runViewer({"--password", "secret-value"}, viewerEnvironment());
        // Refused arguments end the program with status 2, told apart from the 0 of help and
        // version.
        QCOMPARE(refused.status, 2);
        QVERIFY(!refused.err.contains("secret-value"));
    }

    // Started on the database named on the command line, the window runs and
    // nothing is written to the error output; asked for, the engine's
    // diagnostics are there. A database that cannot be opened is named.
    void startsQuietlyOnTheGivenDatabase() {
        const QTemporaryDir dir;
        const QString database = copySample(dir);
        QProcessEnvironment environment = viewerEnvironmentIn(dir);

        const Run quiet = runViewer({database}, environment, 6);
        // Still running after six seconds means that the window came up and stayed; runViewer then
        // ends it, so there is no status to check.
        QVERIFY2(quiet.stillRunning, qPrintable(quiet.err));
        QVERIFY2(quiet.err.isEmpty(), qPrintable(quiet.err));

        environment.insert("QEL_VIEWER_DIAGNOSTICS", "1");
        const Run diagnostics = runViewer({database}, environment, 6);
        QVERIFY(diagnostics.stillRunning);
        QVERIFY2(diagnostics.err.contains("webengine", Qt::CaseInsensitive), qPrintable(diagnostics.err));

        environment.remove("QEL_VIEWER_DIAGNOSTICS");
        const QString missing = dir.filePath("missing.sqlite");
        // Only the message is checked, not whether the viewer ended by itself or was still waiting
        // after six seconds.
        const Run failed = runViewer({missing}, environment, 6);
        QVERIFY2(failed.err.contains(missing), qPrintable(failed.err));
    }

    // Too few file descriptors for the browser engine: a message, not a crash.
    void tooFewOpenFilesToldInWords() {
        const QTemporaryDir dir;
        const QString database = copySample(dir);
        const QProcessEnvironment environment = viewerEnvironmentIn(dir);
        QProcess process;
        process.setProcessEnvironment(environment);
        // The shell lowers its own limit and the viewer inherits it. Program and database arrive
        // as $0 and $1, so their paths need no quoting inside the script, and exec puts the viewer
        // in the shell's place, so terminate() below reaches the viewer itself.
        process.start("/bin/sh", {"-c", "ulimit -n 40 && exec \"$0\" \"$1\"", QStringLiteral(QEL_PROJECT1), database});
        QVERIFY(process.waitForStarted());
        QVERIFY(!process.waitForFinished(6000));  // the message box waits for the user
        process.terminate();
        QVERIFY(process.waitForFinished(10000));
        const QString err = QString::fromLocal8Bit(process.readAllStandardError());
        // A process killed by the signal itself would be reported as CrashExit.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QVERIFY2(err.contains("it may open only 40 files at once"), qPrintable(err));
    }

    // Ended by a signal, the viewer leaves no page directory behind.
    void signalsEndItAsAClose() {
        const QTemporaryDir dir;
        const QString database = copySample(dir);
        const QProcessEnvironment environment = viewerEnvironmentIn(dir);
        const QDir pages = QFileInfo(QStringLiteral(QEL_PROJECT1)).absoluteDir();
        for (const int number : {SIGTERM, SIGHUP, SIGINT}) {
            QProcess process;
            process.setProcessEnvironment(environment);
            process.start(QStringLiteral(QEL_PROJECT1), {database});
            QVERIFY(process.waitForStarted());
            // The process id keeps other viewers' directories out of the match, and the dash after
            // it keeps 123 from matching 1234.
            const QString own = QStringLiteral("qel-pages-%1-*").arg(process.processId());
            // The signal must wait until the directory exists; sent earlier, the last check could
            // pass with nothing ever created.
            QTRY_VERIFY_WITH_TIMEOUT(!pages.entryList({own}, QDir::Dirs).isEmpty(), 20000);
            QCOMPARE(::kill(pid_t(process.processId()), number), 0);
            QVERIFY(process.waitForFinished(20000));
            // NormalExit shows that the viewer handled the signal and left by its own exit, since
            // the default action of all three would end it as a crash.
            QCOMPARE(process.exitStatus(), QProcess::NormalExit);
            QVERIFY2(pages.entryList({own}, QDir::Dirs).isEmpty(), qPrintable(own));
        }
    }
};

QEL_VIEWER_TEST_MAIN(CommandLineTest)
#include "tst_commandline.moc"
