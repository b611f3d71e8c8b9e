// The browser panes show pages from the database: a page may load files beside
// it, and nothing else: no network, no file outside the page directory, no new
// windows. JavaScript stays on.

#include "BrowserPane.h"
#include "PageGuard.h"
#include "TestSupport.h"

#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QWebEnginePage>

using namespace testing;

namespace {

void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

void writePicture(const QString& path)
{
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QVERIFY(picture.save(path));
}

}  // namespace

class PanesTest : public QObject {
    Q_OBJECT

private slots:
    void guardRules_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("page file") << "file:///pages/ques.htm" << true;
        QTest::newRow("picture in a subfolder") << "file:///pages/img/a.png" << true;
        QTest::newRow("the directory itself") << "file:///pages/" << false;
        QTest::newRow("climbing out") << "file:///pages/../etc/passwd" << false;
        QTest::newRow("sibling with the same start") << "file:///pages-other/x.htm" << false;
        QTest::newRow("remote") << "http://example.org/pages/ques.htm" << false;
        QTest::newRow("file on another host") << "file://server/pages/ques.htm" << false;
        QTest::newRow("data") << "data:text/html,hello" << false;
    }

    void guardRules()
    {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        PageGuard guard("/pages");
        QCOMPARE(guard.allows(QUrl(url)), allowed);
    }

    void pageCannotReachOutside()
    {
        QTemporaryDir pages;
        QTemporaryDir outside;
        writePicture(pages.filePath("beside.png"));
        writePicture(outside.filePath("outside.png"));
        writeFile(outside.filePath("secret.txt"), "secret");
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QSignalSpy connections(&server, &QTcpServer::newConnection);
        const QString remote = QString("http://127.0.0.1:%1").arg(server.serverPort());
        const QString outsideUrl = QUrl::fromLocalFile(outside.path()).toString();

        // The page reports what it could reach in its title.
        writeFile(pages.filePath("page.htm"), QString(R"(<html><body>
<img id="beside" src="beside.png">
<img id="outside" src="%2/outside.png">
<img id="remote" src="%1/remote.png">
<iframe src="%1/frame.htm"></iframe>
<script>
window.addEventListener('load', async () => {
  const r = {};
  try { await fetch('%1/fetch'); r.fetch = 'reached'; } catch (e) { r.fetch = 'blocked'; }
  try { await fetch('%2/secret.txt'); r.file = 'reached'; } catch (e) { r.file = 'blocked'; }
  r.window = window.open('page.htm') ? 'opened' : 'refused';
  for (const id of ['beside', 'outside', 'remote'])
    r[id] = document.getElementById(id).naturalWidth;
  document.title = JSON.stringify(r);
});
</script></body></html>)")
                                                   .arg(remote, outsideUrl)
                                                   .toUtf8());

        PaneProfile profile(pages.path());
        QSignalSpy blocked(profile.guard(), &PageGuard::blocked);
        BrowserPane pane(profile);
        pane.showFile(pages.filePath("page.htm"));
        QTRY_VERIFY_WITH_TIMEOUT(pane.title().startsWith('{'), 20000);

        const QJsonObject reached = QJsonDocument::fromJson(pane.title().toUtf8()).object();
        QCOMPARE(reached.value("beside").toInt(), 8);  // files beside the page load
        QCOMPARE(reached.value("outside").toInt(), 0);
        QCOMPARE(reached.value("remote").toInt(), 0);
        QCOMPARE(reached.value("fetch").toString(), QString("blocked"));
        QCOMPARE(reached.value("file").toString(), QString("blocked"));
        QCOMPARE(reached.value("window").toString(), QString("refused"));

        // Files outside are stopped by the guard (remote requests from a local
        // page are stopped by the engine before they reach it).
        QStringList blockedUrls;
        for (const QList<QVariant>& signal : blocked)
            blockedUrls << signal.at(0).toUrl().toString();
        QVERIFY2(blockedUrls.contains(outsideUrl + "/outside.png"), qPrintable(blockedUrls.join(' ')));

        // Nor can the pane itself be sent away from the directory.
        for (const QUrl& away : {QUrl(remote + "/away.htm"), QUrl(outsideUrl + "/secret.txt")}) {
            QSignalSpy finished(&pane, &QWebEngineView::loadFinished);
            pane.load(away);
            QTest::qWait(500);
            QVERIFY(pane.url() != away || (!finished.isEmpty() && !finished.last().at(0).toBool()));
        }
        QCOMPARE(connections.count(), 0);
        QVERIFY(!server.hasPendingConnections());
    }
};

QEL_VIEWER_TEST_MAIN(PanesTest)
#include "tst_panes.moc"
