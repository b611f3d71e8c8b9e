// A hostile page (tests/fixtures/hostile) in the panes, in the print view and
// in the page editor's preview,
// in a network of the test's own (PrivateNetwork.h) with a logging name server and listeners
// (NetworkSentinel.h): every way a page could reach out by a host name or an
// address, and nothing may arrive, not even a name lookup.
//
// "tst_no_network control" runs the first half of the proof instead: the
// browser engine as it comes, without the panes' settings, does send a lookup
// for a WebRTC server's name, which the sentinel sees. Without that, silence
// would prove nothing.

#include "tests/viewer/NetworkSentinel.h"
#include "tests/viewer/PrivateNetwork.h"
#include "tests/viewer/TestSupport.h"
#include "viewer/chrome/ViewerCommands.h"
#include "viewer/editing/PageEditor.h"
#include "viewer/editing/SourceEdit.h"
#include "viewer/panes/BrowserPane.h"

#include <QHostInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <cstdio>
#include <cstring>

using namespace qel;
using namespace qel::viewer;

using namespace qeltest;

namespace {

// ctest's code for a test that could not run here.
constexpr int SkipStatus = 77;

// The hostile pages (tests/fixtures/hostile) copied into `pages`, the page
// under each name given.
bool placeHostilePages(const QTemporaryDir& pages, const QStringList& pageNames) {
    const QDir fixtures(QStringLiteral(QEL_TEST_DATA_DIR "/hostile"));
    bool placed = true;
    for (const QString& name : fixtures.entryList(QDir::Files))
        placed = placed && QFile::copy(fixtures.filePath(name), pages.filePath(name));
    for (const QString& name : pageNames)
        placed = placed && QFile::copy(fixtures.filePath(QStringLiteral("page.htm")), pages.filePath(name));
    return placed;
}

// A lookup that the sentinel must see for the test to mean anything.
bool sentinelAnswers(NetworkSentinel& sentinel, const QString& name) {
    QHostInfo::lookupHost(name, [](const QHostInfo&) {});
    return QTest::qWaitFor([&] { return sentinel.log().join('\n').contains(name); }, 10000);
}

}  // namespace

class NoNetworkTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<NetworkSentinel> FSentinel;
    QStringList FSeenBefore;

    QStringList newLog() { return FSentinel->log().mid(FSeenBefore.size()); }

private slots:
    void initTestCase() {
        FSentinel = std::make_unique<NetworkSentinel>();
        QVERIFY2(FSentinel->error().isEmpty(), qPrintable(FSentinel->error()));
        QVERIFY2(sentinelAnswers(*FSentinel, QStringLiteral("self-check.leak.example")),
                 "the resolver does not ask the sentinel: the test would see nothing");
        FSeenBefore = FSentinel->log();
    }

    // The page in both panes, then printed: nothing reaches the sentinel.
    void hostilePageReachesNothing() {
        QTemporaryDir pages;
        QVERIFY(placeHostilePages(pages, {QStringLiteral("ques.htm"), QStringLiteral("ans.htm")}));

        PanesWithCommands panes(pages.path());
        panes.question->showFile(pages.filePath("ques.htm"));
        panes.answers->showFile(pages.filePath("ans.htm"));
        QTRY_COMPARE_WITH_TIMEOUT(panes.question->title(), QString("done"), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(panes.answers->title(), QString("done"), 30000);

        QSignalSpy printed(panes.commands.get(), &ViewerCommands::printed);
        panes.commands->printToPdf(pages.filePath("printed.pdf"));
        QVERIFY(printed.wait(60000) || !printed.isEmpty());
        QTest::qWait(7000);  // the print view's own WebRTC attempts, and late lookups
        QVERIFY2(newLog().isEmpty(), qPrintable(newLog().join('\n')));
    }

    // The page being written, in the editor's preview: nothing either.
    void hostilePageInThePreview() {
        QTemporaryDir pages;
        QVERIFY(placeHostilePages(pages, {}));
        PaneProfile profile(pages.path());
        PageEditor editor(profile);
        editor.setAttribute(Qt::WA_DeleteOnClose, false);
        editor.setPage(QStringLiteral("the hostile page"), readFile(pages.filePath("page.htm")), Encoding::Windows1252,
                       QString());
        QTRY_COMPARE_WITH_TIMEOUT(editor.preview()->title(), QString("done"), 30000);
        // Typed into: the preview loads the page again, and tries again.
        QSignalSpy loaded(editor.preview(), &QWebEngineView::loadFinished);
        editor.source()->moveCursor(QTextCursor::End);
        editor.source()->insertPlainText(QStringLiteral("\n"));
        QVERIFY(loaded.wait(10000));
        QTRY_COMPARE_WITH_TIMEOUT(editor.preview()->title(), QString("done"), 30000);
        QTest::qWait(7000);
        QVERIFY2(newLog().isEmpty(), qPrintable(newLog().join('\n')));
    }
};

// The engine without the panes' settings: a WebRTC server's name is looked up.
class EngineControl : public QObject {
    Q_OBJECT

private slots:
    void plainEngineLooksNamesUp() {
        NetworkSentinel sentinel;
        QVERIFY2(sentinel.error().isEmpty(), qPrintable(sentinel.error()));
        QVERIFY(sentinelAnswers(sentinel, QStringLiteral("self-check.leak.example")));
        QTemporaryDir pages;
        QVERIFY(placeHostilePages(pages, {}));
        QWebEngineProfile profile;
        QWebEnginePage page(&profile);
        page.load(QUrl::fromLocalFile(pages.filePath("control.htm")));
        QTRY_VERIFY2_WITH_TIMEOUT(sentinel.log().join('\n').contains("control.leak.example"),
                                  qPrintable(page.title() + '\n' + sentinel.log().join('\n')), 30000);
    }
};

int main(int argc, char* argv[]) {
    const bool control = argc > 1 && std::strcmp(argv[1], "control") == 0;
    if (control) {
        --argc;
        ++argv;
    }
    const QString unavailable = enterPrivateNetwork();
    if (!unavailable.isEmpty()) {
        std::printf("SKIP: no private network namespace can be made here (%s); the check needs one\n",
                    qPrintable(unavailable));
        return SkipStatus;
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    if (control) {
        EngineControl test;
        return QTest::qExec(&test, argc, argv);
    }
    NoNetworkTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_no_network.moc"
