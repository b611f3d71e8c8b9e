// Writing pages in the window (PageEditing, PageEditor) on SQLite and on a
// throwaway PostgreSQL cluster: a question and an answer edited and saved,
// then exported by qel byte for byte; undo; the questions before unsaved
// changes are lost; another user's save in between; read-only banks; a page
// in windows-1251; the preview under the panes' rules.

#include "data/engines/DatabaseOpener.h"
#include "pages/PageCipher.h"
#include "pagewrite/PutPage.h"
#include "tests/support/postgres/PgCluster.h"
#include "tests/support/window/TForm1Probe.h"
#include "tests/viewer/BankCopies.h"
#include "tests/viewer/TestSupport.h"
#include "viewer/dataset/Table.h"
#include "viewer/editing/FindReplaceBar.h"
#include "viewer/editing/PageEditor.h"
#include "viewer/editing/SourceEdit.h"
#include "viewer/panes/BrowserPane.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTimer>

using namespace qel;
using namespace qel::viewer;

using namespace qel::data;
using namespace qeltest;

Q_DECLARE_METATYPE(UnsavedPageChoice)

namespace {

// The page's text now shown in the preview, read from the page itself.
QString previewText(PageEditor& editor) {
    QString text;
    bool done = false;
    editor.preview()->page()->runJavaScript(QStringLiteral("document.body ? document.body.innerText : ''"),
                                            [&](const QVariant& value) {
                                                text = value.toString();
                                                done = true;
                                            });
    if (!QTest::qWaitFor([&] { return done; }, 10000)) return QStringLiteral("(no answer)");
    return text;
}

// Types at the end of the source, as a user does.
void typeAtEnd(PageEditor& editor, const QString& text) {
    editor.source()->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor.source(), text);
}

std::unique_ptr<Database> openElsewhere(const QString& bank, const QString& password) {
    return engineForLocation(bank).open(bank, password);
}

}  // namespace

class PageEditorTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<PgCluster> FCluster;
    QTemporaryDir FDir;
    QString FBankFile;
    std::unique_ptr<BankCopies> FCopies;

    bool isServer(const QString& bank) const { return BankCopies::isServer(bank); }
    QString passwordFor(const QString& bank) const { return isServer(bank) ? FCluster->superPassword() : QString(); }

    QString freshBank(const QString& engine) { return FCopies->fresh(engine); }

    std::unique_ptr<OpenForm> openWindow(const QString& bank, QTemporaryDir& pages, const QString& password) {
        auto open = openForm(FormSettings{bank, password, demoPrefix(), pages.path(), {}, {}});
        open->form->show();
        open->form->activateWindow();
        if (!QTest::qWaitForWindowActive(open->form.get())) qFatal("the window was not shown");
        settle();
        return open;
    }
    std::unique_ptr<OpenForm> openWindow(const QString& bank, QTemporaryDir& pages) {
        return openWindow(bank, pages, passwordFor(bank));
    }

    // The pages of a task as `qel export` writes them.
    QPair<QByteArray, QByteArray> exported(const QString& bank, int task) {
        QTemporaryDir out;
        QProcess qel;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QEL_CONTENT_KEY_PREFIX"), demoPrefix());
        environment.insert(QStringLiteral("QEL_DATABASE_PASSWORD"), passwordFor(bank));
        qel.setProcessEnvironment(environment);
        qel.start(QStringLiteral(QEL_PROGRAM), {QStringLiteral("export"), bank, out.filePath(QStringLiteral("pages")),
                                                QStringLiteral("--task"), QString::number(task)});
        if (!qel.waitForFinished(60000) || qel.exitCode() != 0)
            qWarning().noquote() << "qel export:" << qel.readAllStandardError();
        return {readFile(out.filePath(QStringLiteral("pages/%1.ques.htm").arg(task))),
                readFile(out.filePath(QStringLiteral("pages/%1.ans.htm").arg(task)))};
    }

    static void addEngines() { BankCopies::addEngineRows(); }

private slots:
    void initTestCase() {
        FCluster = std::make_unique<PgCluster>();
        FBankFile = copySample(FDir, QStringLiteral("bank.sqlite"));
        FCopies = std::make_unique<BankCopies>(*FCluster, FBankFile, FDir.path());
    }

    void cleanupTestCase() { FCluster.reset(); }

    void editAndSave_data() { addEngines(); }

    // Ctrl+E on task 1, text typed, shown in the preview, Ctrl+S: the pane
    // shows the saved page; the same for an answer with Ctrl+Shift+E; qel
    // export gives the pages byte for byte.
    void editAndSave() {
        QFETCH(QString, engine);
        const QString bank = freshBank(engine);
        QTemporaryDir pages;
        auto open = openWindow(bank, pages);
        TForm1& form = *open->form;
        QTest::keyClick(&form, Qt::Key_E, Qt::ControlModifier);
        PageEditor* editor = probe(form).editing()->editor();
        QVERIFY(editor);
        QVERIFY(!editor->isReadOnly());
        const QByteArray question = readFile(expectedPage(1, "ques"));
        QCOMPARE(editor->pageBytes(), question);

        QSignalSpy previewed(editor, &PageEditor::previewShown);
        typeAtEnd(*editor, QStringLiteral("<p>Typed in the editor</p>"));
        QVERIFY(editor->isModified());
        QVERIFY(previewed.wait(10000));
        QTRY_VERIFY_WITH_TIMEOUT(previewText(*editor).contains("Typed in the editor"), 20000);
        const QByteArray newQuestion = question + "<p>Typed in the editor</p>";
        QCOMPARE(editor->pageBytes(), newQuestion);

        editor->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(editor));
        QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
        QVERIFY2(open->errors.isEmpty(), qPrintable(open->errors.join('\n')));
        QVERIFY(!editor->isModified());
        QCOMPARE(readFile(pages.filePath("ques.htm")), newQuestion);
        QTest::keyClick(editor, Qt::Key_Escape);
        settle();
        QVERIFY(!probe(form).editing()->editor());

        // The task's second answer.
        form.ADOTable1->next();
        const int answerId = form.ADOTable1->fieldByName("Id").asInteger();
        probe(form).editing()->editAnswerAction()->trigger();
        editor = probe(form).editing()->editor();
        QVERIFY(editor);
        QVERIFY2(editor->windowTitle().contains(QString::number(answerId)), qPrintable(editor->windowTitle()));
        editor->source()->selectAll();
        QTest::keyClicks(editor->source(), QStringLiteral("<p>A new answer</p>"));
        QVERIFY(editor->saveNow());
        QVERIFY2(open->errors.isEmpty(), qPrintable(open->errors.join('\n')));
        QVERIFY2(readFile(pages.filePath("ans.htm")).endsWith("<p>A new answer</p>"),
                 readFile(pages.filePath("ans.htm")).constData());
        editor->close();
        settle();

        const auto [exportedQuestion, exportedAnswers] = exported(bank, 1);
        QCOMPARE(exportedQuestion, newQuestion);
        QCOMPARE(exportedAnswers, readFile(pages.filePath("ans.htm")));
    }

    // A new task (Insert) is posted for its Id, then written; the export has
    // its page.
    // Ctrl+E, then typing: the text is in the source, with no click first;
    // the editor's menu has its mnemonics.
    void opensWithTheCaret() {
        const QString bank = freshBank("sqlite");
        QTemporaryDir pages;
        auto open = openWindow(bank, pages);
        TForm1& form = *open->form;
        QTest::keyClick(&form, Qt::Key_E, Qt::ControlModifier);
        PageEditor* editor = probe(form).editing()->editor();
        QVERIFY(editor);
        QVERIFY(QTest::qWaitForWindowActive(editor));
        // The editor's keys go to its source: typed there, with no click first.
        // (Offscreen the main window takes the activation back, as in
        // editAndSave, so the keys are sent to the editor's own focus.)
        QWidget* caret = editor->focusWidget();
        QVERIFY(caret);
        QCOMPARE(caret, static_cast<QWidget*>(editor->findChild<SourceEdit*>()));
        QTest::keyClicks(caret, "typed");
        QVERIFY(editor->isModified());
        QVERIFY(editor->pageBytes().startsWith("typed"));
        auto* menuBar = editor->findChild<QMenuBar*>();
        QVERIFY(menuBar);
        QStringList texts;
        for (QAction* menu : menuBar->actions()) {
            texts << menu->text();
            for (QAction* command : menu->menu()->actions())
                if (!command->isSeparator()) texts << command->text();
        }
        for (const QString& text : texts) QVERIFY2(text.contains('&'), qPrintable(text));
        editor->askUnsaved = [](const char*) { return UnsavedPageChoice::Discard; };
        QTest::keyClick(editor, Qt::Key_Escape);
        settle();
    }

    void newTaskIsPostedFirst() {
        const QString bank = freshBank("sqlite");
        QTemporaryDir pages;
        auto open = openWindow(bank, pages);
        TForm1& window = form(open);
        window.ADOTable2->insert();
        window.ADOTable2->setValue(window.ADOTable2->fieldIndex("Caption"), QStringLiteral("A new task"));
        probe(window).editing()->editQuestion();
        PageEditor* editor = probe(window).editing()->editor();
        QVERIFY2(editor, qPrintable(open->errors.join('\n')));
        QCOMPARE(window.ADOTable2->state(), Table::State::Browse);
        const int id = window.ADOTable2->fieldByName("Id").asInteger();
        QCOMPARE(editor->pageBytes(), QByteArray());
        QTest::keyClicks(editor->source(), QStringLiteral("<p>A new page</p>"));
        QVERIFY(editor->saveNow());
        QVERIFY2(open->errors.isEmpty(), qPrintable(open->errors.join('\n')));
        QCOMPARE(exported(bank, id).first, QByteArray("<p>A new page</p>"));
    }

    // An SQLite file another program holds locked: the save fails with a
    // message saying so, the text stays, and saving again once it is free
    // works.
    void lockedFileThenRetry() {
        const QString bank = freshBank("sqlite");
        QTemporaryDir pages;
        auto open = openWindow(bank, pages);
        probe(form(open)).editing()->editQuestion();
        PageEditor* editor = probe(form(open)).editing()->editor();
        QVERIFY(editor);
        typeAtEnd(*editor, QStringLiteral("<p>kept</p>"));
        {
            QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
            other.setDatabaseName(bank);
            QVERIFY(other.open());
            QSqlQuery lock(other);
            QVERIFY(lock.exec(QStringLiteral("BEGIN IMMEDIATE")));
            QVERIFY(!editor->saveNow());
            QCOMPARE(open->errors.size(), 1);
            QVERIFY2(open->errors.first().contains("locked"), qPrintable(open->errors.first()));
            QVERIFY(editor->isModified());
            QVERIFY(lock.exec(QStringLiteral("ROLLBACK")));
            other.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
        QVERIFY(editor->saveNow());
        QVERIFY(exported(bank, 1).first.endsWith("<p>kept</p>"));
    }

    // A window opened under a prefix other than the bank's saves nothing: the
    // save is refused, by name, and the bank keeps its bytes.
    void saveUnderAnotherPrefixWritesNothing() {
        const QString bank = freshBank("sqlite");
        const QByteArray before = readFile(bank);
        QTemporaryDir pages;
        auto open = openForm(FormSettings{bank, QString(), QString(32, 'Z'), pages.path(), {}, {}});
        open->form->show();
        settle();
        probe(form(open)).editing()->editQuestion();
        PageEditor* editor = probe(form(open)).editing()->editor();
        QVERIFY(editor);
        typeAtEnd(*editor, QStringLiteral("<p>not under this bank's prefix</p>"));
        QVERIFY(!editor->saveNow());
        QCOMPARE(open->errors.size(), 1);
        QVERIFY2(open->errors.first().contains("wrong"), qPrintable(open->errors.first()));
        QVERIFY(editor->isModified());
        open.reset();
        QCOMPARE(readFile(bank), before);
    }

    // Undo back to the page as opened: nothing to save, nothing asked.
    void undoRestoresThePage() {
        const QString bank = freshBank("sqlite");
        QTemporaryDir pages;
        auto open = openWindow(bank, pages);
        probe(form(open)).editing()->editQuestion();
        PageEditor* editor = probe(form(open)).editing()->editor();
        QVERIFY(editor);
        const QByteArray before = editor->pageBytes();
        int asked = 0;
        editor->askUnsaved = [&](const char*) {
            ++asked;
            return UnsavedPageChoice::GoBack;
        };
        typeAtEnd(*editor, QStringLiteral("abc"));
        // Ctrl+E again on the same page brings the editor up, asking nothing.
        probe(form(open)).editing()->editQuestion();
        QCOMPARE(probe(form(open)).editing()->editor(), editor);
        QTest::keyClick(editor->source(), Qt::Key_Backspace);
        QCOMPARE(editor->pageBytes(), before + "ab");
        for (int i = 0; i < 3 && editor->source()->document()->isUndoAvailable(); ++i)
            QTest::keyClick(editor->source(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(editor->pageBytes(), before);
        QVERIFY(!editor->isModified());
        QTest::keyClick(editor->source(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(editor->isModified());
        QTest::keyClick(editor->source(), Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(editor->close());
        QCOMPARE(asked, 0);
    }

    void unsavedChangesAsk_data() {
        QTest::addColumn<QString>("leaving");  // Esc, closing the window, another task
        QTest::addColumn<UnsavedPageChoice>("choice");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<bool>("editorOpen");
        for (const char* leaving : {"escape", "window", "task"}) {
            QTest::addRow("%s, save", leaving) << leaving << UnsavedPageChoice::Save << true << false;
            QTest::addRow("%s, discard", leaving) << leaving << UnsavedPageChoice::Discard << false << false;
            QTest::addRow("%s, go back", leaving) << leaving << UnsavedPageChoice::GoBack << false << true;
        }
    }

    // Leaving an editor with unsaved changes asks once; going back keeps the
    // editor, its text and (moving to another task) the task.
    void unsavedChangesAsk() {
        QFETCH(QString, leaving);
        QFETCH(UnsavedPageChoice, choice);
        QFETCH(bool, saved);
        QFETCH(bool, editorOpen);
        const QString bank = freshBank("sqlite");
        QTemporaryDir pages;
        auto open = openWindow(bank, pages);
        TForm1& window = form(open);
        probe(window).editing()->editQuestion();
        QPointer<PageEditor> editor = probe(window).editing()->editor();
        QVERIFY(editor);
        int asked = 0;
        editor->askUnsaved = [&](const char*) {
            ++asked;
            return choice;
        };
        typeAtEnd(*editor, QStringLiteral("<p>unsaved</p>"));
        if (leaving == "escape") {
            // The window's own activation may still be on its way.
            QTRY_VERIFY((editor->activateWindow(), QApplication::activeWindow() == editor));
            QTest::keyClick(editor, Qt::Key_Escape);
        } else if (leaving == "window") {
            window.close();
            QCOMPARE(window.isVisible(), editorOpen);
        } else {
            window.DBGrid1->setFocus();
            QTest::keyClick(window.DBGrid1, Qt::Key_Down);
            settle();
            QCOMPARE(window.ADOTable2->fieldByName("Id").asInteger(), editorOpen ? 1 : 2);
        }
        settle();
        QCOMPARE(asked, 1);
        QCOMPARE(!editor.isNull() && editor->isVisible(), editorOpen);
        if (editorOpen) QVERIFY(editor->pageBytes().endsWith("<p>unsaved</p>"));
        QVERIFY2(open->errors.isEmpty(), qPrintable(open->errors.join('\n')));
        open.reset();
        auto db = openElsewhere(bank, QString());
        const std::optional<QByteArray> stored = qel::storedPage(*db, qel::PageTable::Tasks, 1);
        qel::PageDecipherer cipher(demoPrefix().toStdString());
        const std::string page = cipher.decipher(1, std::string_view(stored->constData(), size_t(stored->size())));
        QCOMPARE(QByteArray::fromStdString(page).endsWith("<p>unsaved</p>"), saved);
    }

    // Another user saves the page while the editor has it: the save is
    // refused and asks; their page can be shown with the user's text kept in
    // a second tab, or overwritten.
    void pageChangedByAnotherUser_data() {
        QTest::addColumn<bool>("overwrite");
        QTest::newRow("show theirs") << false;
        QTest::newRow("overwrite") << true;
    }

    void pageChangedByAnotherUser() {
        QFETCH(bool, overwrite);
        const QString bank = freshBank("postgres");
        QTemporaryDir pages;
        auto open = openWindow(bank, pages);
        TForm1& window = form(open);
        probe(window).editing()->editQuestion();
        PageEditor* editor = probe(window).editing()->editor();
        QVERIFY(editor);
        int asked = 0;
        QString message;
        probe(window).editing()->askConflict = [&](const QString& text) {
            ++asked;
            message = text;
            return overwrite ? PageConflictChoice::Overwrite : PageConflictChoice::ReloadTheirs;
        };
        typeAtEnd(*editor, QStringLiteral("<p>mine</p>"));
        const QByteArray mine = editor->pageBytes();
        {
            auto other = openElsewhere(bank, passwordFor(bank));
            qel::PutRequest theirs;
            theirs.id = 1;
            theirs.page = "<p>theirs</p>";
            qel::putPage(*other, demoPrefix().toStdString(), theirs);
        }
        QCOMPARE(editor->saveNow(), overwrite);
        QCOMPARE(asked, 1);
        QVERIFY2(message.contains("changed by another user"), qPrintable(message));
        QVERIFY2(open->errors.isEmpty(), qPrintable(open->errors.join('\n')));
        if (overwrite) {
            QCOMPARE(exported(bank, 1).first, mine);
            QCOMPARE(readFile(pages.filePath("ques.htm")), mine);
            return;
        }
        QCOMPARE(editor->pageBytes(), QByteArray("<p>theirs</p>"));
        QCOMPARE(editor->tabs()->count(), 2);
        QCOMPARE(qobject_cast<SourceEdit*>(editor->tabs()->widget(1))->toPlainText(),
                 QString::fromUtf8(mine).replace("\r\n", "\n"));
        QVERIFY(editor->isModified());  // the kept text is not saved
        QCOMPARE(exported(bank, 1).first, QByteArray("<p>theirs</p>"));
        // Saved over theirs now that the user has seen it: no more question.
        typeAtEnd(*editor, QStringLiteral("<p>and mine</p>"));
        QVERIFY(editor->saveNow());
        QCOMPARE(asked, 1);
        QCOMPARE(exported(bank, 1).first, QByteArray("<p>theirs</p><p>and mine</p>"));
    }

    void readOnlyBank_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("read-only SQLite file") << "sqlite";
        QTest::newRow("read-only server role") << "postgres";
        QTest::newRow("Jet file") << "jet";
    }

    // The editor opens read-only, saying why; the page shows; nothing saves.
    void readOnlyBank() {
        QFETCH(QString, kind);
        QTemporaryDir pages;
        QString bank;
        QString password;
        QString reason;
        if (kind == "sqlite") {
            bank = freshBank("sqlite");
            QFile::setPermissions(bank, QFileDevice::ReadOwner);
            reason = "read-only";
        } else if (kind == "postgres") {
            const QString server = freshBank("postgres");
            const QString database = server.section('/', 3).section('?', 0, 0);
            FCluster->sql(QStringLiteral("CREATE ROLE reader_%1 LOGIN PASSWORD 'reader'; "
                                         "GRANT SELECT ON ALL TABLES IN SCHEMA public TO reader_%1")
                              .arg(FCopies->count()),
                          database);
            bank = FCluster->socketUri(database, QStringLiteral("reader_%1").arg(FCopies->count()));
            password = QStringLiteral("reader");
            reason = "lacks UPDATE";
        } else {
            bank = QStringLiteral(QEL_TEST_DATA_DIR "/jet/sample.mdb");
            password = samplePassword();
            reason = "read-only";
        }
        auto open = openWindow(bank, pages, password);
        probe(form(open)).editing()->editQuestion();
        PageEditor* editor = probe(form(open)).editing()->editor();
        QVERIFY2(editor, qPrintable(open->errors.join('\n')));
        QVERIFY(editor->isReadOnly());
        QVERIFY2(editor->readOnlyReason().contains(reason), qPrintable(editor->readOnlyReason()));
        QVERIFY2(editor->banner()->text().contains(editor->readOnlyReason()), qPrintable(editor->banner()->text()));
        QVERIFY(editor->source()->isReadOnly());
        QVERIFY(!editor->saveAction()->isEnabled());
        QVERIFY(!editor->pageBytes().isEmpty());
        QVERIFY(!editor->saveNow());
        QVERIFY2(open->errors.isEmpty(), qPrintable(open->errors.join('\n')));
    }

    // A page in windows-1251 stays in windows-1251; a character it lacks
    // offers UTF-8, the declared charset changed with it.
    void windows1251Page() {
        const QString bank = freshBank("sqlite");
        const QByteArray head = "<html><head><meta charset=\"windows-1251\"></head><body>";
        const QByteArray page = head + "\xcf\xf0\xe8\xe2\xe5\xf2</body></html>";  // "Привет"
        {
            auto db = openElsewhere(bank, QString());
            qel::PutRequest request;
            request.id = 1;
            request.page = page;
            qel::putPage(*db, demoPrefix().toStdString(), request);
        }
        QTemporaryDir pages;
        auto open = openWindow(bank, pages);
        probe(form(open)).editing()->editQuestion();
        PageEditor* editor = probe(form(open)).editing()->editor();
        QVERIFY(editor);
        QCOMPARE(editor->encoding(), Encoding::Windows1251);
        QVERIFY2(editor->source()->toPlainText().contains(QStringLiteral("Привет")),
                 qPrintable(editor->source()->toPlainText()));
        editor->source()->moveCursor(QTextCursor::End);
        editor->source()->find(QStringLiteral("</body>"), QTextDocument::FindBackward);
        editor->source()->moveCursor(QTextCursor::Left);
        editor->source()->insertPlainText(QStringLiteral(", мир"));  // keyClicks takes ASCII only
        QVERIFY(editor->saveNow());
        const QByteArray cp1251 = head + "\xcf\xf0\xe8\xe2\xe5\xf2, \xec\xe8\xf0</body></html>";
        QCOMPARE(exported(bank, 1).first, cp1251);

        // "ü" is not in windows-1251.
        int asked = 0;
        editor->askConversion = [&](Encoding encoding, const QString& missing) {
            ++asked;
            return encoding == Encoding::Windows1251 && missing == QStringLiteral("ü");
        };
        editor->source()->moveCursor(QTextCursor::End);
        editor->source()->insertPlainText(QStringLiteral("ü"));
        QVERIFY(editor->saveNow());
        QCOMPARE(asked, 1);
        QCOMPARE(editor->encoding(), Encoding::Utf8);
        const QByteArray utf8 =
            "<html><head><meta charset=\"utf-8\"></head><body>"
            "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82, \xd0\xbc\xd0\xb8\xd1\x80</body></html>"
            "\xc3\xbc";
        QCOMPARE(exported(bank, 1).first, utf8);
    }

    // Find and replace in the source; Replace all is one step of undo.
    void findAndReplace() {
        const QString bank = freshBank("sqlite");
        QTemporaryDir pages;
        auto open = openWindow(bank, pages);
        probe(form(open)).editing()->editQuestion();
        PageEditor* editor = probe(form(open)).editing()->editor();
        QVERIFY(editor);
        editor->source()->setPlainText(QStringLiteral("<p>one</p><p>ONE</p>"));
        FindReplaceBar* bar = editor->findBar();
        bar->open(true);
        bar->findField()->setText(QStringLiteral("one"));
        bar->replaceField()->setText(QStringLiteral("two"));
        QVERIFY(bar->findNext());
        QCOMPARE(editor->source()->textCursor().selectedText(), QStringLiteral("one"));
        QCOMPARE(bar->replaceAll(), 2);
        QCOMPARE(editor->source()->toPlainText(), QStringLiteral("<p>two</p><p>two</p>"));
        editor->source()->undo();
        QCOMPARE(editor->source()->toPlainText(), QStringLiteral("<p>one</p><p>ONE</p>"));
        bar->findField()->setText(QStringLiteral("absent"));
        QVERIFY(!bar->findNext());
        QCOMPARE(bar->status(), QStringLiteral("Not found"));
    }

    // A hostile page in the preview: no dialog, nothing outside the page
    // directory, no network; the editor goes on.
    void previewIsHardened() {
        QTemporaryDir pages;
        QTemporaryDir outside;
        QVERIFY(writeFile(outside.filePath("secret.htm"), "<p>secret</p>"));
        const QString hostile = QString(R"(<html><body><script>
for (let i = 0; i < 20; ++i) alert('alert ' + i);
const entered = prompt('Your password:', '');
const read = url => new Promise(done => {
  const x = new XMLHttpRequest();
  x.onload = () => done('read');
  x.onerror = () => done('blocked');
  try { x.open('GET', url); x.send(); } catch (e) { done('blocked'); }
});
window.addEventListener('load', async () => {
  let net = 'blocked';
  try { await fetch('http://127.0.0.1:9/x'); net = 'reached'; } catch (e) {}
  document.title = 'done ' + entered + ' ' + (await read('%1')) + ' ' + net + ' ' +
                   (window.open('edit.htm') ? 'opened' : 'refused');
});
</script></body></html>)")
                                    .arg(QUrl::fromLocalFile(outside.filePath("secret.htm")).toString());
        ModalDialogCloser dialogs;
        PaneProfile profile(pages.path());
        PageEditor editor(profile);
        editor.setAttribute(Qt::WA_DeleteOnClose, false);
        editor.show();
        editor.setPage(QStringLiteral("a hostile page"), hostile.toUtf8(), Encoding::Windows1252, QString());
        QTRY_VERIFY_WITH_TIMEOUT(editor.preview()->title().startsWith("done"), 20000);
        QCOMPARE(editor.preview()->title(), QString("done null blocked blocked refused"));
        QCOMPARE(dialogs.closed(), 0);
        QCOMPARE(editor.preview()->shownFile(), pages.filePath("edit.htm"));
    }

private:
    static TForm1& form(std::unique_ptr<OpenForm>& open) { return *open->form; }
};

QEL_VIEWER_TEST_MAIN(PageEditorTest)
#include "tst_page_editor.moc"
