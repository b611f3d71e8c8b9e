// Start-up: where the settings come from, the settings file's safety, the
// dialog, and the failures that end the program before the window shows.

#include "settings/Settings.h"
#include "tests/support/SettingsWorld.h"
#include "tests/support/window/TForm1Probe.h"
#include "tests/viewer/TestSupport.h"
#include "viewer/panes/BrowserPane.h"
#include "viewer/startup/BrowserSandbox.h"
#include "viewer/startup/ViewerStartup.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

#include <QLabel>
#include <QToolButton>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace qel;
using namespace qel::settings;
using namespace qel::viewer;

using namespace qeltest;

namespace {

// PrefixA is valid in length at 32 characters. The invalid cases are cut from it, `left(31)` being
// one short and `+ "A"` one too long. PrefixB differs from it, so a test with both can tell which
// source won.
const QString PrefixA = QString(32, 'A');
const QString PrefixB = QStringLiteral("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb!");

// The settings' scratch world, and the demo put in it.
struct World : SettingsWorld {
    // The demo database and its settings file in `directory` below the scratch directory.
    void putDemo(const QString& directory) {
        // A failing QVERIFY in a helper returns from the helper only. The test is marked as failed
        // but runs on, so its later checks may fail as a consequence.
        QVERIFY(QDir(dir.path()).mkpath(directory));
        copySample(dir, directory + "/demo.sqlite");
        QFile demo(dir.filePath(directory + "/demo.ini"));
        QVERIFY(demo.open(QIODevice::WriteOnly));
        demo.write(QString("ContentKeyPrefix=%1\n").arg(demoPrefix()).toUtf8());
    }
};

// What one start left behind. `startup` holds the window, its page directory and the exit status,
// so the window lives no longer than this object. `errors` and `requests` keep, in order, what the
// user would have been told and asked.
struct Run {
    Startup startup;
    QStringList errors;
    QList<SecretsRequest> requests;
};

// Starts the viewer in the given world with nobody at the screen: the hooks record messages and
// questions instead of showing them. `answer` is what the user enters in the dialog, and
// std::nullopt stands for cancelling it. The hooks refer to locals of this function, so they hold
// good only during the call to startViewer.
Run start(const World& world, std::optional<EnteredSecrets> answer = std::nullopt) {
    Run run;
    StartupHooks hooks;
    hooks.askSecrets = [&](const SecretsRequest& request) {
        run.requests << request;
        return answer;
    };
    hooks.showError = [&](const QString& message) { run.errors << message; };
    run.startup = startViewer(world.places, hooks);
    return run;
}

// No message may carry a secret.
void checkNoSecretShown(const Run& run) {
    // The 31-character piece is in the list because a message quoting a too short prefix would
    // give away nearly all of a real one. As it is also part of PrefixA, it catches a message that
    // shows PrefixA with its last character cut off.
    for (const QString& message : run.errors)
        for (const QString& secret : {PrefixA, PrefixB, demoPrefix(), PrefixA.left(31)})
            QVERIFY2(!message.contains(secret), qPrintable(message));
}

// The processes below `pid`, found through their parents in /proc.
QStringList descendantProcesses(qint64 pid) {
    // Maps a parent's id to the ids of its children. /proc tells a process only its parent, so the
    // tree is first turned round in one pass and then walked downwards from `pid`.
    QMultiHash<QString, QString> children;
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
        QFile stat("/proc/" + entry + "/stat");
        // Entries such as "self", "sys" or "." are not processes. A process may also end between
        // the listing and the open, which is no error here.
        if (!entry.front().isDigit() || !stat.open(QIODevice::ReadOnly)) continue;
        // "pid (name) state ppid ...": the name may hold spaces, so read after its end.
        const QByteArray text = stat.readAll();
        // For "42 (a b) S 7 ..." the text after the last ')' and its space is "S 7 ...", so field
        // 0 is the state and field 1 the parent, 7. The last ')' counts because the name may
        // itself contain one.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        // A stat file that gave no text splits into a single empty field and is passed over here.
        if (fields.size() > 1) children.insert(QString(fields[1]), entry);
    }
    QStringList found;
    QStringList next{QString::number(pid)};
    // Breadth first: the children of each process found are queued too, so grandchildren are
    // reached. `pid` itself is not part of the result.
    while (!next.isEmpty()) {
        const QStringList direct = children.values(next.takeFirst());
        found += direct;
        next += direct;
    }
    return found;
}

}  // namespace

// Most tests build a scratch World, put settings or a database into it, call start() and judge the
// Run it returns; the _data slots supply their rows. Qt Test runs the slots in the order they are
// declared, and that order matters: secretsLeaveTheEnvironment needs a process in which no window
// or pane has started the browser engine yet. The test before it only calls a function on given
// values. A new test that opens a window belongs after it.
class StartupTest : public QObject {
    Q_OBJECT

private slots:
    // As root with the sandbox on the engine would end the process silently: said instead.
    void rootWithTheSandboxOn_data() {
        // `root` says whether the user is root, `disable` is the value of the variable that turns
        // the sandbox off, and `flags` is the engine's flag text. All three are passed as values,
        // so the rows for root also run as an ordinary user.
        QTest::addColumn<bool>("root");
        QTest::addColumn<QByteArray>("disable");
        QTest::addColumn<QByteArray>("flags");
        QTest::addColumn<bool>("refused");
        QTest::newRow("a user") << false << QByteArray() << QByteArray() << false;
        QTest::newRow("root") << true << QByteArray() << QByteArray() << true;
        // The variable's value counts, not its mere presence: "0" leaves the sandbox on, so root
        // is still refused.
        QTest::newRow("root, sandbox variable 0") << true << QByteArray("0") << QByteArray() << true;
        QTest::newRow("root, sandbox off") << true << QByteArray("1") << QByteArray() << false;
        QTest::newRow("root, --no-sandbox")
            << true << QByteArray() << QByteArray("--disable-logging --no-sandbox") << false;
        // "--no-sandboxes" begins with "--no-sandbox", so a plain substring search would take it
        // for the real flag. The row above has the real flag in second place, so looking at the
        // start of the text would not do either.
        QTest::newRow("root, another flag") << true << QByteArray() << QByteArray("--no-sandboxes") << true;
    }
    void rootWithTheSandboxOn() {
        QFETCH(bool, root);
        QFETCH(QByteArray, disable);
        QFETCH(QByteArray, flags);
        QFETCH(bool, refused);
        // An empty text means the start may go on; any other text is the message for the user.
        const QString text = sandboxRefusal(root, disable, flags);
        QCOMPARE(!text.isEmpty(), refused);
        if (refused)
            QVERIFY2(text.contains("root") && text.contains("QTWEBENGINE_DISABLE_SANDBOX=1"), qPrintable(text));
    }

    // First, before anything starts the browser engine: the secrets leave the
    // environment when read, and no process the engine starts has them.
    void secretsLeaveTheEnvironment() {
        // Set in the real environment of this process, not in a World, because fromSystem() is
        // what is tested and the engine's processes inherit from here.
        qputenv("QEL_DATABASE_PASSWORD", "password-in-the-environment");
        qputenv("QEL_CONTENT_KEY_PREFIX", PrefixA.toLatin1());
        const SettingsPlaces places = SettingsPlaces::fromSystem();
        // The values must have reached `places` before they vanish from the environment, since
        // after fromSystem() this is where they can still be read.
        QCOMPARE(places.environment.value(qel::settings::PasswordVariable), QString("password-in-the-environment"));
        QCOMPARE(places.environment.value(qel::settings::PrefixVariable), PrefixA);
        QVERIFY(!qEnvironmentVariableIsSet("QEL_DATABASE_PASSWORD"));
        QVERIFY(!qEnvironmentVariableIsSet("QEL_CONTENT_KEY_PREFIX"));

        // The engine has to be really running for the process check below to mean something. The
        // title turns to "shown" once this page has been loaded, which proves that the engine is
        // up.
        QTemporaryDir pages;
        QFile page(pages.filePath("ques.htm"));
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.write("<html><head><title>shown</title></head></html>");
        // Closing writes out the buffered text; the engine opens the file by its path and would
        // otherwise find it empty.
        page.close();
        PaneProfile profile(pages.path());
        BrowserPane pane(profile);
        pane.showFile(page.fileName());
        QTRY_COMPARE_WITH_TIMEOUT(pane.title(), QString("shown"), 20000);

        const QStringList descendants = descendantProcesses(QCoreApplication::applicationPid());
        // Without this check an empty list would let the loop below pass without having looked at
        // a single process.
        QVERIFY2(!descendants.isEmpty(), "no browser process found");
        for (const QString& pid : descendants) {
            QFile environ("/proc/" + pid + "/environ");
            if (!environ.open(QIODevice::ReadOnly)) continue;  // ended meanwhile
            const QByteArray entries = environ.readAll();
            // /proc/<pid>/environ shows the environment a process was started with. A variable
            // removed too late would therefore still be seen here, even if the parent has dropped
            // it since.
            QVERIFY2(!entries.contains("QEL_DATABASE_PASSWORD=") && !entries.contains("QEL_CONTENT_KEY_PREFIX="),
                     qPrintable("process " + pid));
        }
    }

    void failures_data() {
        // `damage` is one of the words "delete", "text" or "truncate", or else SQL to run on the
        // copy. Each text in `messageNames` must occur in the one message shown.
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("damage");  // how the sample copy is spoilt
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("messageNames");

        QTest::newRow("missing file") << "absent.sqlite"
                                      << "delete" << int(StartupDatabaseError)
                                      << QStringList{"absent.sqlite", "does not exist"};
        QTest::newRow("not a database") << "notes.txt"
                                        << "text" << int(StartupDatabaseError)
                                        << QStringList{"notes.txt", "not a database"};
        QTest::newRow("damaged SQLite file")
            << "damaged.sqlite"
            << "truncate" << int(StartupDatabaseError) << QStringList{"damaged.sqlite"};
        QTest::newRow("missing table") << "1.mdb"
                                       << "DROP TABLE t_Answers" << int(StartupDatabaseError)
                                       << QStringList{"1.mdb", "\"t_Answers\""};
        QTest::newRow("missing field") << "1.mdb"
                                       << "ALTER TABLE t_Answers DROP COLUMN TaskID" << int(StartupDatabaseError)
                                       << QStringList{"\"t_Answers\"", "\"TaskID\""};
        // The old field is moved aside and a TEXT field takes its name. The name is thus found,
        // and what fails is the check of the field's kind.
        QTest::newRow("blob field of another kind")
            << "1.mdb"
            << "ALTER TABLE t_Tasks RENAME COLUMN HtmlContCmpr TO Old; "
               "ALTER TABLE t_Tasks ADD COLUMN HtmlContCmpr TEXT"
            << int(StartupDatabaseError) << QStringList{"\"HtmlContCmpr\"", "blob"};
    }

    void failures() {
        QFETCH(QString, fileName);
        QFETCH(QString, damage);
        QFETCH(int, status);
        QFETCH(QStringList, messageNames);

        World world;
        const QString file = copySample(world.dir, fileName);
        if (damage == "delete") {
            QFile::remove(file);
        } else if (damage == "text") {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("Id;Caption\n1;not a database\n");
        } else if (damage == "truncate") {
            // 512 bytes keep SQLite's 100-byte file header, so the file still presents itself as a
            // database while its content is cut off. That sets this case apart from the plain text
            // one.
            QVERIFY(QFile::resize(file, 512));
        } else {
            // The statements are run one at a time. The split is on "; ", so a statement in the
            // table must not contain that sequence itself.
            for (const QString& statement : damage.split("; ")) execute(file, statement);
        }
        world.setEnvironment(qel::settings::DatabaseVariable, file);
        // With the prefix given, nothing is left to ask, so the failure must come from the
        // database alone. The empty `requests` at the end confirms it.
        world.setEnvironment(qel::settings::PrefixVariable, PrefixA);

        const Run run = start(world);
        QVERIFY(!run.startup.form);
        QCOMPARE(run.startup.exitStatus, status);
        // Exactly one message is expected. This check also guards `errors[0]` in the next step,
        // since a failure here leaves the test.
        QCOMPARE(run.errors.size(), 1);
        for (const QString& name : messageNames) QVERIFY2(run.errors[0].contains(name), qPrintable(run.errors[0]));
        QVERIFY(run.requests.isEmpty());
    }

    void noDatabaseAnywhere() {
        World world;
        // This test supplies no database by variable, settings file or copy beside the program.
        // The message must name the variable with which the user can supply one.
        const Run run = start(world);
        QCOMPARE(run.startup.exitStatus, int(StartupSettingsError));
        // value(0) gives an empty string when there was no message, so the check fails in an
        // orderly way where errors[0] would be out of range.
        QVERIFY2(run.errors.value(0).contains(qel::settings::DatabaseVariable), qPrintable(run.errors.value(0)));
    }

    void prefixOrder_data() {
        QTest::addColumn<QString>("environment");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("expected");  // empty: asked in the dialog
        // Both sources are filled with different values, so the result shows which one was taken.
        QTest::newRow("environment before file") << PrefixA << PrefixB << PrefixA;
        // The file's prefix is judged on the bank: it must be the sample's.
        QTest::newRow("file without environment") << "" << demoPrefix() << demoPrefix();
        QTest::newRow("neither: dialog") << ""
                                         << ""
                                         << "";
    }

    void prefixOrder() {
        QFETCH(QString, environment);
        QFETCH(QString, file);
        QFETCH(QString, expected);

        World world;
        world.setEnvironment(qel::settings::DatabaseVariable, copySample(world.dir));
        world.setEnvironment(qel::settings::PrefixVariable, environment);  // empty counts as unset
        // Written with a comment, a section heading, spaces round the equals sign and quotes, none
        // of which may end up in the value. Other tests write the bare "Key=value" form.
        if (!file.isEmpty())
            world.writeSettings(QString("# comment\n[General]\nContentKeyPrefix = \"%1\"\n").arg(file));

        // The order is checked twice: first on the settings as read, then through a whole start,
        // where a value already found must keep the dialog from being asked.
        const ViewerSettings read = readSettings(world.places);
        QCOMPARE(read.contentKeyPrefix.value_or(QString()), expected);

        // Takes effect in the last row only, where neither source has a prefix and the dialog's
        // answer lets the window open. In the other rows the hook is not called.
        EnteredSecrets typed;
        typed.contentKeyPrefix = PrefixA;
        const Run run = start(world, typed);
        QVERIFY2(run.startup.form, qPrintable(run.errors.join('\n')));
        QCOMPARE(run.requests.size(), expected.isEmpty() ? 1 : 0);
        for (const SecretsRequest& request : run.requests) {
            QVERIFY(request.askPrefix);
            QVERIFY(!request.askPassword);  // an SQLite file has no password
        }
    }

    void settingsFileOthersCanRead_data() {
        // Kept as an int in the table and turned back into QFileDevice::Permissions when the file
        // is written.
        QTest::addColumn<int>("permissions");
        QTest::addColumn<bool>("refused");
        QTest::newRow("owner only") << int(QFileDevice::ReadOwner | QFileDevice::WriteOwner) << false;
        // One read bit beyond the owner's is enough for a refusal, whether it is the group's or
        // everybody's.
        QTest::newRow("group can read") << int(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ReadGroup)
                                        << true;
        QTest::newRow("anyone can read") << int(QFileDevice::ReadOwner | QFileDevice::ReadOther) << true;
    }

    void settingsFileOthersCanRead() {
        QFETCH(int, permissions);
        QFETCH(bool, refused);
        World world;
        world.setEnvironment(qel::settings::DatabaseVariable, copySample(world.dir));
        // The file holds the demo prefix, one of the values checkNoSecretShown looks for, so a
        // refusal that quoted the file's content would be caught.
        world.writeSettings(QString("ContentKeyPrefix=%1\n").arg(demoPrefix()), QFileDevice::Permissions(permissions));

        const Run run = start(world);
        checkNoSecretShown(run);
        QCOMPARE(!run.startup.form, refused);
        if (refused) {
            QCOMPARE(run.startup.exitStatus, int(StartupSettingsError));
            // The message has to carry the full command, path included, with which the user can
            // put the file right.
            QVERIFY2(run.errors.value(0).contains("chmod 600 " + world.places.userFile),
                     qPrintable(run.errors.value(0)));
        }
    }

    void settingsFileErrors_data() {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("named");
        QTest::newRow("misspelt key") << "ContentKeyPrefx=x\n"
                                      << "\"ContentKeyPrefx\"";
        QTest::newRow("line without value") << "ContentKeyPrefix\n"
                                            << "line 1";
        // 1 << 20 is 1048576 characters. The message may show the first 40 and must give the
        // length for the rest, which keeps it within the 500-character limit checked below.
        QTest::newRow("huge unknown key") << QString(1 << 20, 'K') + "=x\n"
                                          << "\"" + QString(40, 'K') + "... (1048576 characters)\"";
    }

    void settingsFileErrors() {
        QFETCH(QString, content);
        QFETCH(QString, named);
        World world;
        world.setEnvironment(qel::settings::DatabaseVariable, copySample(world.dir));
        world.writeSettings(content);
        const Run run = start(world);
        QCOMPARE(run.startup.exitStatus, int(StartupSettingsError));
        // Cut to 300 characters for the test's own output, in case a message does contain the huge
        // key.
        QVERIFY2(run.errors.value(0).contains(named), qPrintable(run.errors.value(0).left(300)));
        QVERIFY(run.errors.value(0).size() < 500);
    }

    // A program that cannot write beside itself writes its pages into a private
    // directory of the user's, and the window says where; beside the program
    // stays the first choice. Either way the window writes into a directory of
    // its own there, which goes when the window goes.
    void pageDirectory_data() {
        QTest::addColumn<bool>("programDirWritable");
        QTest::addColumn<bool>("runtimeDir");
        QTest::addColumn<QString>("expected");  // below the scratch directory
        QTest::newRow("beside the program") << true << true << "program";
        // The cache directory is set in this row too, so the runtime directory is shown to come
        // before it. The next row leaves the runtime directory out.
        QTest::newRow("runtime directory") << false << true << "runtime/qel-viewer";
        QTest::newRow("cache directory") << false << false << "cache/qel-viewer/pages";
    }

    void pageDirectory() {
        QFETCH(bool, programDirWritable);
        QFETCH(bool, runtimeDir);
        QFETCH(QString, expected);
        World world;
        const QString program = world.places.programDir;
        QVERIFY(QFile::copy(sampleDatabase(), QDir(program).filePath("1.mdb")));
        world.setEnvironment(qel::settings::PrefixVariable, demoPrefix());
        world.setEnvironment("XDG_CACHE_HOME", world.dir.filePath("cache"));
        if (runtimeDir) {
            QVERIFY(QDir(world.dir.path()).mkpath("runtime"));
            world.setEnvironment("XDG_RUNTIME_DIR", world.dir.filePath("runtime"));
        }
        bool mounted = false;
        if (!programDirWritable) {
            // Root may write into any directory: a read-only file system then.
            if (geteuid() == 0) {
                // Mounting needs more than the user id 0, for instance in a container, so a
                // refusal skips the row instead of failing it.
                if (mount("tmpfs", qPrintable(program), "tmpfs", MS_RDONLY, "mode=0755") != 0)
                    QSKIP("cannot mount a read-only file system here");
                mounted = true;
            } else {
                QVERIFY(QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
            }
            // The file system mounted over the program directory is empty and hides the 1.mdb
            // copied there, so these rows name a database elsewhere.
            world.setEnvironment(qel::settings::DatabaseVariable, copySample(world.dir));
        }
        Run run = start(world);
        // Undone before the first check, because a failing check leaves the test at once and would
        // leave the mount or the locked directory behind. MNT_DETACH lets the unmount succeed even
        // while something below it is still open.
        if (mounted) umount2(qPrintable(program), MNT_DETACH);
        QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QVERIFY2(run.startup.form, qPrintable(run.errors.join('\n')));
        TForm1& form = *run.startup.form;
        const QString pages = world.dir.filePath(expected);
        // The window's own directory lies one level below the expected one. For process 4711 its
        // path ends in "runtime/qel-viewer/qel-pages-4711-" and a further part.
        const QFileInfo own(form.pageDirectory());
        QCOMPARE(own.path(), pages);
        QVERIFY2(own.fileName().startsWith(QString("qel-pages-%1-").arg(getpid())), qPrintable(own.fileName()));
        QCOMPARE(run.startup.pages->path(), own.filePath());
        // The window is never shown here, so isVisible() would be false for the note in all rows.
        // isVisibleTo() tells whether it would appear together with the form.
        QCOMPARE(probe(form).pageDirectoryNote()->isVisibleTo(&form), !programDirWritable);
        // Takes the owner's bits away, and the "User" bits with which Qt reports the running
        // user's own access, then looks for anything left. Mode 0700 leaves nothing; 0750 leaves
        // the group's read and enter bits.
        const auto othersMayEnter = [](const QString& path) {
            return (QFileInfo(path).permissions() &
                    ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadUser |
                      QFileDevice::WriteUser | QFileDevice::ExeUser)) != 0;
        };
        QVERIFY(!othersMayEnter(own.filePath()));
        if (!programDirWritable) {
            QVERIFY2(probe(form).pageDirectoryNote()->text().contains(pages),
                     qPrintable(probe(form).pageDirectoryNote()->text()));
            QVERIFY(!othersMayEnter(pages));
        }
        // Refresh makes the form write the pages of its current task, which is task 1 after a
        // start.
        form.DBNavigator2->button(NavigateButton::Refresh)->click();
        QCOMPARE(readFile(QDir(own.filePath()).filePath("ques.htm")), readFile(expectedPage(1, "ques")));

        { const Startup closed = std::move(run.startup); }
        // The block above moved the Startup into an object that ended with it, taking the window
        // and its directory along. `form` refers to nothing from here on; `own` is still usable
        // because it holds the path itself.
        QVERIFY(!QFileInfo::exists(own.filePath()));
        // The directory above may be shared with other viewers and has to outlive this window.
        QVERIFY(QFileInfo(pages).isDir());
    }

    // Installed (the demo in ../share/qel-viewer), the program writes nothing
    // beside itself even where it could, as root does in /usr/bin: its pages go
    // to the user's private directory.
    void installedProgramWritesNothingWhereItLies() {
        World world;
        QVERIFY(QDir(world.dir.path()).mkpath("usr/bin"));
        // The demo supplies both the database and the prefix through its settings file, so this
        // test sets no variable for either.
        world.putDemo("usr/share/qel-viewer");
        world.places.programDir = world.dir.filePath("usr/bin");
        QVERIFY(QDir(world.dir.path()).mkpath("runtime"));
        world.setEnvironment("XDG_RUNTIME_DIR", world.dir.filePath("runtime"));
        // Lists hidden and system entries as well, in all subdirectories. The result is sorted
        // because the iterator promises no order and the two lists are compared as they stand.
        // Names are compared, not contents.
        const auto filesUnder = [](const QString& path) {
            QStringList files;
            QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) files << it.next();
            files.sort();
            return files;
        };
        const QStringList installed = filesUnder(world.dir.filePath("usr"));

        Run run = start(world);
        QVERIFY2(run.startup.form, qPrintable(run.errors.join('\n')));
        TForm1& form = *run.startup.form;
        form.DBNavigator2->button(NavigateButton::Refresh)->click();
        QCOMPARE(QFileInfo(form.pageDirectory()).path(), world.dir.filePath("runtime/qel-viewer"));
        QCOMPARE(readFile(QDir(form.pageDirectory()).filePath("ques.htm")), readFile(expectedPage(1, "ques")));
        QVERIFY2(probe(form).pageDirectoryNote()->text().contains("installed"),
                 qPrintable(probe(form).pageDirectoryNote()->text()));
        QCOMPARE(filesUnder(world.dir.filePath("usr")), installed);
    }

    // Two viewers started from the same program directory: each shows, saves
    // and prints the pages of its own task.
    void twoWindowsKeepTheirOwnPages() {
        World world;
        QVERIFY(QFile::copy(sampleDatabase(), QDir(world.places.programDir).filePath("1.mdb")));
        world.setEnvironment(qel::settings::PrefixVariable, demoPrefix());
        // Both windows live in this one process, so the process id in the directory names is the
        // same. The rest of the name has to keep them apart.
        Run first = start(world);
        Run second = start(world);
        QVERIFY2(first.startup.form && second.startup.form, qPrintable((first.errors + second.errors).join('\n')));

        // Both windows write their pages before either is checked. With a shared directory the
        // second window's task 2 would have overwritten the first one's pages by then.
        first.startup.form->DBNavigator2->button(NavigateButton::Refresh)->click();
        second.startup.form->DBNavigator2->button(NavigateButton::Next)->click();
        // Each window is checked on both ways out: the question page as saved by its commands, and
        // the answer page in its own directory.
        for (const auto& [run, task] : {std::pair<Run*, int>{&first, 1}, {&second, 2}}) {
            const QTemporaryDir saved;
            QVERIFY(probe(*run->startup.form).commands()->savePagesTo(saved.path()));
            const QString name = QString("task-%1-question.htm").arg(task);
            QCOMPARE(readFile(QDir(saved.path()).filePath(name)), readFile(expectedPage(task, "ques")));
            QCOMPARE(readFile(QDir(run->startup.form->pageDirectory()).filePath("ans.htm")),
                     readFile(expectedPage(task, "ans")));
        }
        QVERIFY(first.startup.form->pageDirectory() != second.startup.form->pageDirectory());
    }

    // A settings file that is not a file: refused at once (a FIFO would block
    // start-up until someone wrote to it).
    void settingsFileNotAFile_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("FIFO") << "fifo";
        QTest::newRow("directory") << "directory";
    }

    void settingsFileNotAFile() {
        QFETCH(QString, kind);
        World world;
        world.setEnvironment(qel::settings::DatabaseVariable, copySample(world.dir));
        QVERIFY(QDir().mkpath(QFileInfo(world.places.userFile).path()));
        // Both are created private to the owner, so the refusal must come from the kind of file
        // and not from the permission check.
        if (kind == "fifo")
            QCOMPARE(mkfifo(qPrintable(world.places.userFile), 0600), 0);
        else
            QCOMPARE(mkdir(qPrintable(world.places.userFile), 0700), 0);
        const Run run = start(world);
        QCOMPARE(run.startup.exitStatus, int(StartupSettingsError));
        QVERIFY2(run.errors.value(0).contains(world.places.userFile + ": it is not a regular file"),
                 qPrintable(run.errors.value(0)));
    }

    void invalidPrefix_data() {
        QTest::addColumn<QString>("prefix");
        QTest::newRow("too short") << PrefixA.left(31);
        QTest::newRow("too long") << PrefixA + "A";
        // The length is right, 31 letters and one more character, so it is the ASCII check alone
        // that can refuse this one.
        QTest::newRow("not ASCII") << QString(31, 'A') + QChar(0xE9);
    }

    void invalidPrefix() {
        QFETCH(QString, prefix);
        World world;
        world.setEnvironment(qel::settings::DatabaseVariable, copySample(world.dir));
        world.setEnvironment(qel::settings::PrefixVariable, prefix);
        const Run run = start(world);
        checkNoSecretShown(run);
        // Two of the three prefixes are not in checkNoSecretShown's list as they stand, so the
        // whole value is looked for here as well.
        QVERIFY(!run.errors.value(0).contains(prefix));
        QCOMPARE(run.startup.exitStatus, int(StartupSettingsError));
        QVERIFY2(run.errors.value(0).contains("32") && run.errors.value(0).contains(qel::settings::PrefixVariable),
                 qPrintable(run.errors.value(0)));
    }

    void dialogCancelled() {
        World world;
        world.setEnvironment(qel::settings::DatabaseVariable, copySample(world.dir));
        const Run run = start(world, std::nullopt);
        // Asked once: cancelling ends the start and does not bring the dialog back.
        QCOMPARE(run.requests.size(), 1);
        QVERIFY(!run.startup.form);
        QCOMPARE(run.startup.exitStatus, int(StartupSettingsError));
    }

    // "Remember" writes the file private to its owner, keeping its other lines.
    void dialogRemembers() {
        World world;
        // The database is a relative name. It must come out below config/qel-viewer, where the
        // copy is put, and not relative to the directory the test runs in.
        world.writeSettings("# my viewer\nDatabase=mine.sqlite\n");
        copySample(world.dir, "config/qel-viewer/mine.sqlite");
        EnteredSecrets typed;
        typed.contentKeyPrefix = PrefixB;
        typed.remember = true;
        const Run run = start(world, typed);
        QVERIFY2(run.startup.form, qPrintable(run.errors.join('\n')));

        const QFileInfo file(world.places.userFile);
        // Qt reports the running user's access next to the owner's. With those bits masked out,
        // exactly read and write for the owner must remain, which is mode 0600.
        QCOMPARE(file.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        const ViewerSettings again = readSettings(world.places);
        QCOMPARE(again.contentKeyPrefix.value_or(QString()), PrefixB);
        QCOMPARE(again.databasePath, world.dir.filePath("config/qel-viewer/mine.sqlite"));
        QFile text(world.places.userFile);
        QVERIFY(text.open(QIODevice::ReadOnly));
        QVERIFY(text.readAll().startsWith("# my viewer\n"));
    }

    // A key given twice is read from its last line; remembering a value must
    // not leave an older one behind that wins (found by fuzzing).
    void rememberOverKeysGivenTwice() {
        World world;
        // If only the first line of a key were replaced, "old two" and "older" would still stand
        // further down and win on the next read.
        world.writeSettings(
            "ContentKeyPrefix=old one\nDatabasePassword=old\n# note\nContentKeyPrefix=old two\n"
            "DatabasePassword=\"older\"\n");
        world.setEnvironment(qel::settings::DatabaseVariable, copySample(world.dir));
        // Called directly, without the dialog, so that both values are remembered in one go; an
        // SQLite start would not ask for a password.
        rememberSettings(world.places.userFile, PrefixB, QStringLiteral("new password"));
        const ViewerSettings again = readSettings(world.places);
        QCOMPARE(again.contentKeyPrefix.value_or(QString()), PrefixB);
        QCOMPARE(again.databasePassword.value_or(QString()), QStringLiteral("new password"));
        QFile text(world.places.userFile);
        QVERIFY(text.open(QIODevice::ReadOnly));
        QVERIFY(text.readAll().contains("# note\n"));
    }

    void dialogMasksAndChecks() {
        // The first two values ask for the prefix and the password, the third is the settings file
        // that the "remember" box must name.
        SecretsDialog dialog({true, true, "/somewhere/viewer.ini", {}, {}, {}, {}});
        QCOMPARE(dialog.prefixEdit()->echoMode(), QLineEdit::Password);
        QCOMPARE(dialog.passwordEdit()->echoMode(), QLineEdit::Password);
        QVERIFY(dialog.rememberBox()->text().contains("/somewhere/viewer.ini"));
        QPushButton* ok = dialog.buttons()->button(QDialogButtonBox::Ok);
        // OK stays disabled at 31 characters and is enabled by the 32nd. The password is still
        // empty at that point, so it does not hold OK back.
        QTest::keyClicks(dialog.prefixEdit(), PrefixA.left(31));
        QVERIFY(!ok->isEnabled());
        QTest::keyClicks(dialog.prefixEdit(), "A");
        QVERIFY(ok->isEnabled());
        QTest::keyClicks(dialog.passwordEdit(), "pw");
        QCOMPARE(dialog.entered().contentKeyPrefix.value_or(QString()), PrefixA);
        QCOMPARE(dialog.entered().databasePassword.value_or(QString()), QString("pw"));

        SecretsDialog prefixOnly({true, false, "/somewhere/viewer.ini", {}, {}, {}, {}});
        QVERIFY(!prefixOnly.passwordEdit());
        // A password that was not asked for is reported as absent, not as an empty string, so a
        // caller can tell the two apart.
        QVERIFY(!prefixOnly.entered().databasePassword);
    }
};

QEL_VIEWER_TEST_MAIN(StartupTest)
#include "tst_startup.moc"
