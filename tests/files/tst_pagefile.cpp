// PageFile: whatever is at the target (nothing, a file, a link of either kind,
// a FIFO), the result is a new owner-only regular file or an error, and the
// old file stays whole until the new one is complete.

#include "files/PageFile.h"
#include "tests/support/QtFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace qel;

using qeltest::readFile;
using qeltest::thrownMessage;
using qeltest::writeFile;

namespace {

mode_t modeOf(const QString& path) {
    struct stat info {};
    return lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode : 0;
}

// The hidden names in a directory: the temporaries a PageFile leaves while it works.
QStringList hiddenNames(const QString& directory) {
    return QDir(directory)
        .entryList(QDir::Hidden | QDir::Files | QDir::System | QDir::NoDotAndDotDot)
        .filter(QRegularExpression("^\\."));
}

void writeWhole(const QString& path, const QByteArray& content) {
    PageFile file(path);
    file.write(content.constData(), content.size() / 2);
    file.write(content.constData() + content.size() / 2, content.size() - content.size() / 2);
    file.finish();
}

}  // namespace

class PageFileTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { umask(0); }  // no help from the umask: the file must make itself private

    // What is at the target before; afterwards the target is a new regular
    // file and whatever a link pointed to is unchanged (or still absent).
    void replacesWhatIsThere_data() {
        QTest::addColumn<QString>("before");
        QTest::newRow("nothing") << "nothing";
        QTest::newRow("a file") << "file";
        QTest::newRow("a link to a file elsewhere") << "symlink";
        QTest::newRow("a dangling link") << "dangling";
        QTest::newRow("a second name of a file elsewhere") << "hardlink";
    }

    void replacesWhatIsThere() {
        QFETCH(QString, before);
        QTemporaryDir dir;
        const QString target = dir.filePath("ques.htm");
        const QString elsewhere = dir.filePath("elsewhere.txt");
        if (before == "file") QVERIFY(writeFile(target, "old page"));
        if (before == "symlink" || before == "hardlink") QVERIFY(writeFile(elsewhere, "someone else's file"));
        if (before == "symlink" || before == "dangling") QVERIFY(QFile::link(elsewhere, target));
        if (before == "hardlink") QCOMPARE(link(qPrintable(elsewhere), qPrintable(target)), 0);

        writeWhole(target, "<p>new page</p>");

        QCOMPARE(readFile(target), QByteArray("<p>new page</p>"));
        QVERIFY(S_ISREG(modeOf(target)));
        QCOMPARE(modeOf(target) & 07777, mode_t(0600));
        if (before == "symlink" || before == "hardlink")
            QCOMPARE(readFile(elsewhere), QByteArray("someone else's file"));
        if (before == "dangling") QVERIFY(!QFile::exists(elsewhere));
        QCOMPARE(hiddenNames(dir.path()), QStringList());
    }

    // Not a file: refused at once, without opening it (a FIFO would block).
    void refusesWhatIsNotAFile_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("FIFO") << "fifo";
        QTest::newRow("directory") << "directory";
    }

    void refusesWhatIsNotAFile() {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString target = dir.filePath("ques.htm");
        if (kind == "fifo")
            QCOMPARE(mkfifo(qPrintable(target), 0600), 0);
        else
            QVERIFY(QDir().mkdir(target));
        const QString message = thrownMessage<PageFileError>([&] { writeWhole(target, "page"); });
        QVERIFY2(message.contains(target + ": it is not a regular file"), qPrintable(message));
        QCOMPARE(kind == "fifo", S_ISFIFO(modeOf(target)));
        QCOMPARE(hiddenNames(dir.path()), QStringList());
    }

    // While written: owner-only, locked, and the old file still whole beside it.
    // Given up half-way: the temporary goes, the old file stays.
    void oldFileWholeUntilFinished() {
        QTemporaryDir dir;
        const QString target = dir.filePath("ans.htm");
        QVERIFY(writeFile(target, "previous answers"));
        {
            PageFile file(target);
            file.write("half of the new", 15);
            const QStringList temporaries = hiddenNames(dir.path());
            QCOMPARE(temporaries.size(), 1);
            const QString temporary = dir.filePath(temporaries[0]);
            QCOMPARE(modeOf(temporary) & 07777, mode_t(0600));
            const int other = open(qPrintable(temporary), O_RDONLY);
            QVERIFY(other >= 0);
            QCOMPARE(flock(other, LOCK_EX | LOCK_NB), -1);
            QCOMPARE(errno, EWOULDBLOCK);
            close(other);
            QCOMPARE(readFile(target), QByteArray("previous answers"));
        }
        QCOMPARE(readFile(target), QByteArray("previous answers"));
        QCOMPARE(hiddenNames(dir.path()), QStringList());
    }

    void errorsGiveTheSystemsReason() {
        QTemporaryDir dir;
        const QString missing = dir.filePath("no/such/dir/ques.htm");
        QCOMPARE(thrownMessage<PageFileError>([&] { writeWhole(missing, "page"); }),
                 "Cannot write the file " + missing + ": No such file or directory");
    }

    // A full disk: the reason is the system's, and the previous file stays whole.
    void diskFull() {
        QTemporaryDir dir;
        if (mount("tmpfs", qPrintable(dir.path()), "tmpfs", 0, "size=16k,mode=0700") != 0)
            QSKIP("cannot mount a small file system here (needs root)");
        const QString target = dir.filePath("ques.htm");
        QVERIFY(writeFile(target, "previous page"));
        const QByteArray large(64 * 1024, 'x');
        const QString message = thrownMessage<PageFileError>([&] { writeWhole(target, large); });
        const QByteArray after = readFile(target);
        const QStringList left = hiddenNames(dir.path());
        umount2(qPrintable(dir.path()), MNT_DETACH);
        QVERIFY2(message.endsWith(target + ": No space left on device"), qPrintable(message));
        QCOMPARE(after, QByteArray("previous page"));
        QCOMPARE(left, QStringList());
    }
};

QTEST_GUILESS_MAIN(PageFileTest)
#include "tst_pagefile.moc"
