// Each window's own page directory: apart from every other window's, gone with
// the window, and cleared at the next start when a viewer crashed and left it.

#include "tests/support/QtFiles.h"
#include "viewer/panes/PageDirectory.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace qel::viewer;

using namespace qeltest;

namespace {

void writeTo(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The directory a viewer that crashed leaves: its process made it, wrote its
// pages and ended without removing it.
QString leftByACrash(const QString& pageDirectory) {
    int channel[2];
    if (pipe(channel) != 0) return QString();
    const pid_t child = fork();
    if (child == 0) {
        const QByteArray path = QFile::encodeName((new WindowPageDirectory(pageDirectory))->path());
        for (const char* page : {"/ques.htm", "/ans.htm", "/.ans.htm.x1y2z3"}) {
            QFile file(QFile::decodeName(path + page));
            if (!file.open(QIODevice::WriteOnly) || file.write("<p>page</p>") < 0) _exit(1);
        }
        _exit(write(channel[1], path.constData(), size_t(path.size())) == path.size() ? 0 : 1);
    }
    close(channel[1]);
    char path[4096];
    const ssize_t n = read(channel[0], path, sizeof path);
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return n > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? QFile::decodeName(QByteArray(path, int(n)))
                                                                  : QString();
}

}  // namespace

class PageDirectoryTest : public QObject {
    Q_OBJECT

private slots:
    void windowsHaveDirectoriesOfTheirOwn() {
        const QTemporaryDir pages;
        auto first = std::make_unique<WindowPageDirectory>(pages.path());
        const WindowPageDirectory second(pages.path());
        QVERIFY(first->path() != second.path());
        const WindowPageDirectory* windows[] = {first.get(), &second};
        for (const WindowPageDirectory* own : windows) {
            const QFileInfo info(own->path());
            QCOMPARE(info.path(), pages.path());
            QVERIFY2(info.fileName().startsWith(QString("qel-pages-%1-").arg(getpid())), qPrintable(info.fileName()));
            QCOMPARE(info.permissions() & 0x0077, QFileDevice::Permissions());
        }

        // The window's pages go with it, the other window's stay.
        const QString gone = first->path();
        writeTo(pageFilePath(gone, "ques.htm"), "question");
        writeTo(pageFilePath(second.path(), "ques.htm"), "other");
        first.reset();
        QVERIFY(!QFileInfo::exists(gone));
        QCOMPARE(readFile(pageFilePath(second.path(), "ques.htm")), QByteArray("other"));
    }

    void aPageDirectoryThatCannotBeWrittenIsNamed() {
        const QTemporaryDir pages;
        const QString missing = QDir(pages.path()).filePath("missing");
        try {
            const WindowPageDirectory own(missing);
            QFAIL("a window directory made in a missing directory");
        } catch (const PageDirectoryError& e) {
            QVERIFY2(QString::fromStdString(e.Message()).contains(missing), e.what());
        }
    }

    // Only what a crashed viewer left is removed: a directory named as a
    // window's, whose process is gone and whose lock is free, holding nothing
    // but pages. Everything else stays as it is.
    void leftoversOfACrashAreCleared() {
        const QTemporaryDir pages;
        const QString crashed = leftByACrash(pages.path());
        QVERIFY(!crashed.isEmpty());
        const QString crashedWithNotes = leftByACrash(pages.path());
        writeTo(pageFilePath(crashedWithNotes, "notes.txt"), "mine");
        const QString crashedStillLocked = leftByACrash(pages.path());
        const int lock = open(qPrintable(crashedStillLocked + "/.lock"), O_RDONLY | O_CLOEXEC);
        QVERIFY(lock >= 0 && flock(lock, LOCK_EX | LOCK_NB) == 0);
        const WindowPageDirectory live(pages.path());
        // A live process's name, its lock free: being made this moment.
        const QString beingMade = QDir(pages.path()).filePath(QString("qel-pages-%1-abc123").arg(getpid()));
        QVERIFY(QDir().mkpath(beingMade));
        writeTo(beingMade + "/.lock", "");
        const QString notOurs = QDir(pages.path()).filePath("qel-pages-photos");
        QVERIFY(QDir().mkpath(notOurs));

        QCOMPARE(removeLeftoverPageDirectories(pages.path()), 1);
        QVERIFY(!QFileInfo::exists(crashed));
        for (const QString& kept : {crashedWithNotes, crashedStillLocked, live.path(), beingMade, notOurs})
            QVERIFY2(QFileInfo(kept).isDir(), qPrintable(kept));
        QVERIFY(QFileInfo::exists(pageFilePath(crashedWithNotes, "ques.htm")));
        close(lock);

        // Its lock released, the last crash's directory goes too.
        QCOMPARE(removeLeftoverPageDirectories(pages.path()), 1);
        QVERIFY(!QFileInfo::exists(crashedStillLocked));
    }
};

QTEST_GUILESS_MAIN(PageDirectoryTest)
#include "tst_page_directory.moc"
