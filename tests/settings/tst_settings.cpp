// Where the settings come from: which database the viewer opens (and the
// demo's own prefix), read from a scratch world of our own (environment, settings
// file, working and program directories). What the user sees of the same rules
// at start-up is the window's start-up test.

#include "keys/BankKeys.h"
#include "settings/Settings.h"
#include "tests/support/SampleSecrets.h"
#include "tests/support/SettingsWorld.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace qel::settings;
using namespace qel;

namespace {

// The two prefixes differ, so a comparison shows which source won, and finding PrefixB in an error
// text shows that the secret leaked.
const QString PrefixA = QString(32, 'A');
const QString PrefixB = QStringLiteral("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb!");

// Makes the directories the tests' paths point into; each test then adds just the files and
// variables its case needs.
struct World : qeltest::SettingsWorld {
    World() {
        for (const char* sub : {"env", "config/qel-viewer"}) QDir(dir.path()).mkpath(sub);
    }
    // A database file is only looked for, never opened, so any bytes do.
    QString putFile(const QString& name, const QByteArray& bytes = "bank") {
        // The base is named outright because an unqualified call would find this function again
        // and recurse without end.
        return SettingsWorld::putFile(name, bytes);
    }
};

}  // namespace

// Qt Test runs each private slot as a test and first calls the slot of the same name ending in
// _data, if there is one, to fill its rows. Each run builds a World of its own, so no file or
// variable carries over from one row to the next.
class TestSettings : public QObject {
    Q_OBJECT
private slots:
    void databaseOrder_data() {
        QTest::addColumn<QStringList>("present");  // environment, file, work, program, demo
        QTest::addColumn<QString>("expected");
        const QStringList all{"environment", "file", "work", "program", "demo"};
        // Each row drops the strongest source still left, so the next one must win over all that
        // remain. For example, all.mid(2) leaves work, program and demo, and work/1.mdb is
        // expected.
        QTest::newRow("environment first") << all << "env/chosen.sqlite";
        QTest::newRow("settings file, relative to it") << all.mid(1) << "config/qel-viewer/chosen.sqlite";
        QTest::newRow("1.mdb in the current directory") << all.mid(2) << "work/1.mdb";
        QTest::newRow("1.mdb beside the program") << all.mid(3) << "program/1.mdb";
        QTest::newRow("the demo") << all.mid(4) << "program/demo.sqlite";
    }

    void databaseOrder() {
        QFETCH(QStringList, present);
        QFETCH(QString, expected);

        World world;
        // No file is made at this path, nor at the one viewer.ini names below: a database named
        // outright is reported even when nothing is there, while 1.mdb and the demo are found by
        // their presence.
        if (present.contains("environment"))
            world.places.environment.insert(settings::DatabaseVariable, world.dir.filePath("env/chosen.sqlite"));
        if (present.contains("file")) world.putFile("config/qel-viewer/viewer.ini", "Database=chosen.sqlite\n");
        if (present.contains("work")) world.putFile("work/1.mdb");
        if (present.contains("program")) world.putFile("program/1.mdb");
        if (present.contains("demo")) {
            world.putFile("program/demo.sqlite");
            world.putFile("program/demo.ini", QByteArray("ContentKeyPrefix=") + qeltest::SampleKeyPrefix + "\n");
        }
        // Set in every row, so the last row shows that the demo's prefix beats even the
        // environment. The other rows have demo.ini beside the program too, and there its prefix
        // must stay unused.
        world.places.environment.insert(settings::PrefixVariable, PrefixA);

        const ViewerSettings read = readSettings(world.places);
        QCOMPARE(read.databasePath, world.dir.filePath(expected));
        QCOMPARE(read.demo, expected.endsWith("demo.sqlite"));
        // The demo reads with its own prefix, whatever else is set.
        QCOMPARE(*read.contentKeyPrefix, read.demo ? QString::fromLatin1(qeltest::SampleKeyPrefix) : PrefixA);
    }

    void settingsFileOthersMayReadIsRefused() {
        World world;
        // The bank exists and the environment names it, so the error expected below cannot come
        // from a missing database.
        world.places.environment.insert(settings::DatabaseVariable, world.putFile("work/bank.sqlite"));
        const QString userFile = world.putFile("config/qel-viewer/viewer.ini", "ContentKeyPrefix=" + PrefixB.toUtf8());
        // The mode becomes 640, a single group bit more than the 600 the error text asks for.
        QFile::setPermissions(userFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
        try {
            readSettings(world.places);
            QFAIL("a settings file the group may read was taken");
        } catch (const SettingsError& e) {
            // The text must give the command that cures the problem, with the file's path, but
            // must not quote the secret the file holds.
            QVERIFY2(e.text().contains("chmod 600 " + userFile), qPrintable(e.text()));
            QVERIFY(!e.text().contains(PrefixB));
        }
    }

    // Each secret: the environment (scripts), else the bank's own kept key,
    // else the settings file; the bank's key is the bank's alone.
    void secretOrder_data() {
        QTest::addColumn<QString>("environment");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("origin");
        // An empty string stands for a source that is not set. Where several are set, the winner's
        // value differs from the others: with PrefixA kept and PrefixB in the file, reading
        // PrefixA proves that the kept key won.
        QTest::newRow("environment first")
            << PrefixA << PrefixB << PrefixB << PrefixA << int(SecretOrigin::Environment);
        QTest::newRow("kept before file") << "" << PrefixA << PrefixB << PrefixA << int(SecretOrigin::BankKeys);
        QTest::newRow("file last") << ""
                                   << "" << PrefixB << PrefixB << int(SecretOrigin::SettingsFile);
        QTest::newRow("none") << ""
                              << ""
                              << ""
                              << "" << int(SecretOrigin::None);
    }

    // Reads the settings three times in one world: for the bank by its full path, for the same
    // bank by a relative name, and for a second bank that has no kept keys.
    void secretOrder() {
        QFETCH(QString, environment);
        QFETCH(QString, kept);
        QFETCH(QString, file);
        QFETCH(QString, expected);
        QFETCH(int, origin);
        World world;
        const QString bank = world.putFile("work/bank.sqlite");
        const QString other = world.putFile("work/other.sqlite");
        // The key store lies inside the scratch directory and must be in place before remember()
        // is called through it below.
        world.places.bankKeys = keys::fileBankKeys(world.dir.filePath("config/qel-viewer/bank-keys"));
        world.setEnvironment(PrefixVariable, environment);
        if (!kept.isEmpty()) {
            world.places.bankKeys->remember(keys::BankId::of(bank), keys::SecretKind::ContentKeyPrefix, kept);
            // The kept keys are the one source that gets a password here, so "pw" is expected
            // exactly in the rows with a kept prefix. In the first row the prefix comes from the
            // environment and the password still from the kept keys: each secret is looked up by
            // itself.
            world.places.bankKeys->remember(keys::BankId::of(bank), keys::SecretKind::DatabasePassword, "pw");
        }
        if (!file.isEmpty()) world.writeSettings(QStringLiteral("ContentKeyPrefix=%1\n").arg(file));

        world.places.databaseArgument = bank;
        const ViewerSettings read = readSettings(world.places);
        QCOMPARE(read.contentKeyPrefix.value_or(QString()), expected);
        QCOMPARE(int(read.prefixOrigin), origin);
        QCOMPARE(read.databasePassword.value_or(QString()), kept.isEmpty() ? QString() : QStringLiteral("pw"));
        // The description of the source must not give the secret away. Every string contains the
        // empty string, so the row without a prefix looks for "@" instead, or it would fail
        // whatever the text.
        QVERIFY(!read.prefixSource.contains(expected.isEmpty() ? QStringLiteral("@") : expected));
        // qel's reading (a relative argument) finds the same kept key.
        world.places.databaseArgument = "bank.sqlite";
        QCOMPARE(readSecretSettings(world.places).contentKeyPrefix.value_or(QString()), expected);

        // Keys kept for one bank must not serve another. In the row "kept before file" the first
        // bank reads PrefixA, and this one falls through to the file's PrefixB.
        world.places.databaseArgument = other;
        const ViewerSettings unkept = readSettings(world.places);
        QCOMPARE(unkept.contentKeyPrefix.value_or(QString()), environment.isEmpty() ? file : environment);
    }
};

// Runs without a GUI application, so the test needs no display.
QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
