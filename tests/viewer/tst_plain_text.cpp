// Outside text (task Ids, file names, locations, engines' errors) in the
// window's message boxes, notices and tool tips: shown as the words it is,
// never rendered as markup with a link to click.

#include "tests/support/window/TForm1Probe.h"
#include "tests/viewer/TestSupport.h"
#include "viewer/boundary/PlainToolTip.h"
#include "viewer/dataset/Table.h"
#include "viewer/panes/PlainMessageBox.h"
#include "viewer/startup/ViewerStartup.h"

#include <QLabel>
#include <QMessageBox>
#include <QTextDocument>
#include <QTimer>

#include <functional>

using namespace qel::viewer;

using namespace qeltest;
using qel::viewer::plainToolTip;

namespace {

const QString Markup = QStringLiteral("<a href=http://x/><h1>Fix it</h1></a>");

bool shownAsRichText(Qt::TextFormat format, const QString& text) {
    return format == Qt::RichText || format == Qt::MarkdownText ||
           (format == Qt::AutoText && Qt::mightBeRichText(text));
}

// The words a tool tip shows (Qt takes it as rich text when it looks so).
QString toolTipWords(const QString& tip) {
    if (!Qt::mightBeRichText(tip)) return tip;
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
}

struct ShownBox {
    Qt::TextFormat format;
    QString text;
    QString details;
};

// Runs `action`, answering No (or closing) every message box it opens; what
// the boxes showed goes into `boxes`.
void closeBoxesDuring(QList<ShownBox>& boxes, const std::function<void()>& action) {
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            boxes << ShownBox{box->textFormat(), box->text(), box->detailedText()};
            box->done(QMessageBox::No);
        }
    });
    watch.start();
    action();
}

}  // namespace

class TestPlainText : public QObject {
    Q_OBJECT

private slots:
    // The window as a user gets it (its own error box): an answer whose Id is
    // markup, and a page-directory note naming a directory that looks like markup.
    void windowErrorBoxAndNotices() {
        QTemporaryDir dir;
        const QString file = copySample(dir);
        // An ordinary Id column (the sample's is a rowid alias, integers only).
        execute(file, "CREATE TABLE copy AS SELECT * FROM t_Answers");
        execute(file, "DROP TABLE t_Answers");
        execute(file, "ALTER TABLE copy RENAME TO t_Answers");
        execute(file, QStringLiteral("UPDATE t_Answers SET Id = '%1' WHERE Id = 105").arg(Markup));  // of task 2
        const QString note =
            QStringLiteral("Pages are written to /tmp/%1 (the program's directory cannot be written).").arg(Markup);
        std::unique_ptr<TForm1> form;
        QList<ShownBox> boxes;
        closeBoxesDuring(boxes, [&] {
            form = std::make_unique<TForm1>(FormSettings{file, QString(), demoPrefix(), dir.path(), note, {}, {}});
            form->show();
            form->ADOTable2->moveTo(1);
            QVERIFY(QTest::qWaitFor([&] { return !boxes.isEmpty(); }, 10000));
            settle();
        });
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes[0].text.contains(Markup), qPrintable(boxes[0].text));
        QVERIFY2(!shownAsRichText(boxes[0].format, boxes[0].text), qPrintable(boxes[0].text));

        QLabel& band = *probe(*form).pageDirectoryNote();
        QVERIFY(!shownAsRichText(band.textFormat(), band.text()));
        QVERIFY2(band.text().contains("/tmp/<a href"), qPrintable(band.text()));
        QCOMPARE(toolTipWords(band.toolTip()), note);
        for (QLabel* label : form->findChildren<QLabel*>())
            if (label->isVisibleTo(form.get()))
                QVERIFY2(!shownAsRichText(label->textFormat(), label->text()) || !label->text().contains(Markup),
                         qPrintable(label->objectName()));
    }

    // The box of an error before the window exists, and the commands' boxes
    // (a file name in a question, an error told).
    void startupAndCommandBoxes() {
        const QString message = QStringLiteral("Cannot open the database /tmp/%1.sqlite").arg(Markup);
        QList<ShownBox> boxes;
        closeBoxesDuring(boxes, [&] { StartupHooks::interactive().showError(message); });

        QTemporaryDir dir;
        PanesWithCommands panes(dir.path());
        ViewerCommands commands(
            *panes.services, ViewerCommandsParts{panes.question, panes.answers,
                                                 new FindBar(panes.question, panes.answers, &panes.window), nullptr});
        bool replace = true;
        closeBoxesDuring(boxes, [&] {
            commands.tell(message);
            replace = commands.confirmReplace({Markup + QStringLiteral(".ques.htm")});
        });
        QVERIFY(!replace);
        QCOMPARE(boxes.size(), 3);
        for (const ShownBox& box : boxes) {
            QVERIFY2(box.text.contains(Markup), qPrintable(box.text));
            QVERIFY2(!shownAsRichText(box.format, box.text), qPrintable(box.text));
        }
    }

    // A server's error of megabytes, on one line or on many: the box shows a
    // readable part, the rest (bounded) under Show Details.
    void longMessagesCut_data() {
        QTest::addColumn<QString>("message");
        QTest::newRow("one line") << QStringLiteral("ERROR: ") + QString(8 << 20, u'x');
        QTest::newRow("many lines") << QStringLiteral("ERROR:\n") + QStringLiteral("line\n").repeated(200000);
    }
    void longMessagesCut() {
        QFETCH(QString, message);
        QList<ShownBox> boxes;
        closeBoxesDuring(boxes, [&] { showPlainMessage(nullptr, QMessageBox::Critical, "Form1", message); });
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes[0].text.size() < MessageShownCharacters + 100,
                 qPrintable(QString::number(boxes[0].text.size())));
        QVERIFY(boxes[0].text.count(u'\n') <= MessageShownLines + 1);
        QVERIFY(boxes[0].text.startsWith("ERROR:"));
        QVERIFY(boxes[0].text.contains("under Show Details"));
        QVERIFY(boxes[0].details.startsWith(message.left(MessageDetailCharacters)));
        QVERIFY(boxes[0].details.size() < MessageDetailCharacters + 100);
        // A short one is shown whole, without details.
        boxes.clear();
        closeBoxesDuring(boxes, [&] { showPlainMessage(nullptr, QMessageBox::Critical, "Form1", "short\nerror"); });
        QCOMPARE(boxes[0].text, QString("short\nerror"));
        QVERIFY(boxes[0].details.isEmpty());
    }

    // Tool tips: the prefix notice's names the prefix's source (a path); an
    // engine's error in a grid's tool tip may quote any value.
    void toolTipsShowTheirWords() {
        const QString source = QStringLiteral("the settings file /tmp/%1/viewer.ini").arg(Markup);
        KeyPrefixNotice notice(source);
        const QString tip = toolTipWords(notice.findChild<QLabel*>()->toolTip());
        QVERIFY2(tip.contains(source), qPrintable(tip));

        for (const QString& text : {Markup, QStringLiteral("a < b and b > c"), QStringLiteral("plain words"),
                                    QStringLiteral("<b>bold</b> & <i>more</i>"), QStringLiteral("&amp; stays")})
            QCOMPARE(toolTipWords(plainToolTip(text)), text);
        QCOMPARE(plainToolTip(QStringLiteral("plain words")), QStringLiteral("plain words"));
    }
};

QEL_VIEWER_TEST_MAIN(TestPlainText)
#include "tst_plain_text.moc"
