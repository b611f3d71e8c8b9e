/*
 * Opens a stored page in an editor and writes it back. Opening reads the row's stored bytes, keeps
 * them in FStoredAsRead, and gives the deciphered page to a PageEditor, whose save hook leads back
 * here. Saving sends the new bytes together with the ones kept, so that a change made by someone
 * else in between shows up as a conflict, which the user settles. FTable, FId and FTaskId name the
 * row of the open editor, and they also decide whether the window may move to another task.
 */
#include "viewer/editing/PageEditing.h"

#include "data/DataError.h"
#include "pagewrite/PutPage.h"
#include "settings/Settings.h"
#include "viewer/bank/WindowBank.h"
#include "viewer/panes/BrowserPane.h"
#include "viewer/panes/PlainMessageBox.h"
#include "viewer/services/WindowServices.h"

#include <QAction>
#include <QCoreApplication>
#include <QMessageBox>
#include <QTimer>

using namespace qel;
using namespace qel::taskpages;
using namespace qel::settings;

namespace qel::viewer {

using namespace qel::data;

namespace {

// Asked for when needed: the translators are installed after static start-up.
QString writer() {
    return QCoreApplication::translate("PageEditing", "the page editor");
}

// The result is the place of the button in the list: 0 their page, 1 overwrite. Anything else
// counts as going back, so overwriting takes an express choice.
PageConflictChoice askAboutConflict(QWidget* parent, const QString& message) {
    const int choice = askPlainChoice(
        parent, QMessageBox::Warning, QCoreApplication::translate("PageEditing", "Page changed by another user"),
        message + QCoreApplication::translate("PageEditing",
                                              "\n\nShow their page (your text stays in a second tab of the editor), or "
                                              "overwrite it with yours?"),
        {{QCoreApplication::translate("PageEditing", "Show their page"), QMessageBox::AcceptRole},
         {QCoreApplication::translate("PageEditing", "Overwrite"), QMessageBox::DestructiveRole},
         {QCoreApplication::translate("PageEditing", "Go back"), QMessageBox::RejectRole}});
    return choice == 0   ? PageConflictChoice::ReloadTheirs
           : choice == 1 ? PageConflictChoice::Overwrite
                         : PageConflictChoice::GoBack;
}

// Begins in lower case because the editor puts it after "Edit" in its title; its banner makes the
// first letter a capital. Answer 7 of task 3 gives "the page of answer 7 of task 3".
QString describe(qel::PageTable table, int32_t id, int32_t taskId) {
    return table == qel::PageTable::Tasks
               ? QCoreApplication::translate("PageEditing", "the question page of task %1").arg(id)
               : QCoreApplication::translate("PageEditing", "the page of answer %1 of task %2").arg(id).arg(taskId);
}

}  // namespace

PageEditing::PageEditing(WindowServices& window, WindowBank& bank, PaneProfile& profile, QString settingsFile,
                         QObject* parent)
    : QObject(parent),
      FWindow(window),
      FBank(bank),
      FProfile(profile),
      FSettingsFile(std::move(settingsFile)),
      FEditQuestion(new QAction(QCoreApplication::translate("PageEditing", "Edit question page"), this)),
      FEditAnswer(new QAction(QCoreApplication::translate("PageEditing", "Edit answer page"), this)) {
    // The hooks keep this pointer, so the window's widget must live as long as they may be called.
    QWidget* dialogParent = FWindow.windowWidget();
    askConflict = [dialogParent](const QString& message) { return askAboutConflict(dialogParent, message); };
    tell = [dialogParent](const QString& message) {
        showPlainMessage(dialogParent, QMessageBox::Information, dialogParent->windowTitle(), message);
    };
    FEditQuestion->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    FEditAnswer->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
    for (QAction* action : actions()) action->setShortcutContext(Qt::WindowShortcut);
    connect(FEditQuestion, &QAction::triggered, this, &PageEditing::editQuestion);
    connect(FEditAnswer, &QAction::triggered, this, &PageEditing::editAnswer);
    for (QAction* action : actions()) FMenuActions.add(action, MenuGroup::EditTask);
}

PageEditing::~PageEditing() {
    // Its preview is a pane of the window's profile, which goes after it.
    delete FEditor;
}

void PageEditing::editQuestion() {
    edit(qel::PageTable::Tasks);
}

void PageEditing::editAnswer() {
    edit(qel::PageTable::Answers);
}

// One editor at a time: an editor on another row must be closed, with its changes settled, before
// openEditor puts a new one in FEditor. When the user stays with it, it is brought to the front
// instead. If the current row cannot be read, same stays false and the question is asked.
void PageEditing::edit(qel::PageTable table) {
    if (FEditor) {
        // The page already being written is brought up, not opened again.
        bool same = false;
        FWindow.handle([&] {
            if (table != FTable) return;
            const WindowBank::CurrentRow row = FBank.currentRow(table, false);
            same = row.exists && row.id.id == FId;
        });
        if (same || !FEditor->closeAsking(QT_TRANSLATE_NOOP("LeavingPrompt", "edit another page"))) {
            FEditor->raise();
            FEditor->activateWindow();
            return;
        }
    }
    FWindow.handle([&] { openEditor(table); });
}

// Runs within FWindow.handle. The fields that name the edited row are set only after the checks,
// the reading and the deciphering are over, so a failure on the way leaves them as they were and
// makes no editor.
void PageEditing::openEditor(qel::PageTable table) {
    // A new row gets its Id when posted: it is posted first. An edit of a
    // stored row is left to the question before saving.
    const WindowBank::CurrentRow row = FBank.currentRow(table, true);
    if (!row.exists) {
        tell(table == qel::PageTable::Tasks
                 ? QCoreApplication::translate("PageEditing",
                                               "There is no task to edit: add one first (Insert in the tasks grid).")
                 : QCoreApplication::translate(
                       "PageEditing", "This task has no answer to edit: add one first (Insert in the answers grid)."));
        return;
    }
    const RowKeyId& id = row.id;
    if (!id.hasKey()) {
        tell(QCoreApplication::translate(
                 "PageEditing", "This %1's page cannot be written: %2 (a page's key is made from a whole-number Id).")
                 .arg(qel::rowKindName(table), id.reason));
        return;
    }
    int32_t taskId = *id.id;
    // A task's page has the task's own Id as its task. An answer takes it from its row, with 0
    // where the task has no usable Id; allowTask compares with this value later.
    if (table == qel::PageTable::Answers) taskId = row.task.id.value_or(0);

    // Throws SettingsError for an unusable setting, so no page is opened with a wrongly guessed
    // code page.
    FFallback = fallbackEncoding();
    Database& database = FBank.database();
    QString readOnly;
    try {
        database.openTable(qel::tableName(table))
            ->requireWriteAccess(database, {QStringLiteral("SELECT"), QStringLiteral("UPDATE")}, writer());
    } catch (const DataError& e) {
        // Missing write access does not end the opening: the text becomes the reason the editor
        // shows for being read-only. Other kinds of exception are not caught here.
        readOnly = e.text();
    }
    const std::optional<QByteArray> stored = qel::storedPage(database, table, *id.id);
    if (!stored) {
        tell(QCoreApplication::translate("PageEditing",
                                         "The %1 with Id %2 is no longer in the database (another user deleted it?).")
                 .arg(qel::rowKindName(table))
                 .arg(*id.id));
        return;
    }
    const std::string page = FBank.decipher(*id.id, *stored);

    FTable = table;
    FId = *id.id;
    FTaskId = taskId;
    // The bytes as stored, before deciphering, since put compares with what the database holds.
    FStoredAsRead = *stored;
    FEditor = new PageEditor(FProfile, FWindow.windowWidget());
    FEditor->save = [this] { return save(); };
    FEditor->setPage(describe(table, FId, FTaskId), QByteArray(page.data(), qsizetype(page.size())), FFallback,
                     readOnly);
    FEditor->present(*FWindow.windowWidget());
}

// The editor's save hook. True means that the page was written; false leaves the editor open with
// its text, which is what settleChanges relies on when it saves before closing.
bool PageEditing::save() {
    if (!FEditor || FEditor->isReadOnly()) return false;
    // An edit of the row in a grid would be refused after the page changed under it.
    if (!FWindow.settleRowEdits(QT_TRANSLATE_NOOP("LeavingPrompt", "save the page"))) return false;
    const std::optional<QByteArray> page = FEditor->bytesToSave();
    // The user declined the change to UTF-8 that the text needs.
    if (!page) return false;
    qel::PutRequest request;
    request.table = FTable;
    request.id = FId;
    request.page = *page;
    request.storedAsRead = FStoredAsRead;
    request.writer = writer();
    // Goes round again only after Overwrite. Should the row change once more between the reading
    // below and the next put, that put conflicts too and the user is asked again.
    for (;;) {
        try {
            const qel::PutOutcome outcome = FBank.put(request);
            // The next save from this editor compares with what this one wrote; with the older
            // bytes it would conflict with itself.
            FStoredAsRead = outcome.stored;
            break;
        } catch (const qel::PageConflict& conflict) {
            switch (askConflict(conflict.text())) {
                case PageConflictChoice::GoBack:
                    return false;
                case PageConflictChoice::ReloadTheirs:
                    reloadTheirs();
                    return false;
                case PageConflictChoice::Overwrite:
                    // Leaves the switch, not the loop: the code below prepares the next try.
                    break;
            }
            // Over whatever is stored now; a row deleted meanwhile is made again.
            bool read = false;
            std::optional<QByteArray> now;
            FWindow.handle([&] {
                now = qel::storedPage(FBank.database(), FTable, FId);
                read = true;
            });
            // Without knowing what is stored now there is nothing to compare with, so the save is
            // given up.
            if (!read) return false;
            request.storedAsRead = now;
            // An answer made again needs its task, which the lost row can no longer tell; a task's
            // page needs no such thing.
            if (!now && FTable == qel::PageTable::Answers) request.taskOf = FTaskId;
        } catch (const std::exception&) {
            // Nothing was written; everything typed stays.
            FWindow.handle([&] { throw; });
            return false;
        }
    }
    FEditor->markSaved();
    // After markSaved, so trouble in showing the task again does not make the saved page count as
    // unsaved.
    FWindow.handle([&] { FWindow.showTaskAfresh(); });
    return true;
}

// Reads the row anew, so the page shown is the one stored at this moment. FStoredAsRead is
// replaced only once deciphering has worked; from then on a save is checked against their page.
bool PageEditing::reloadTheirs() {
    return FWindow.handle([&] {
        const std::optional<QByteArray> stored = qel::storedPage(FBank.database(), FTable, FId);
        if (!stored) {
            tell(QCoreApplication::translate(
                     "PageEditing",
                     "The %1 with Id %2 was deleted by another user: there is no page of theirs to "
                     "show. Your text stays in the editor.")
                     .arg(qel::rowKindName(FTable))
                     .arg(FId));
            return;
        }
        const std::string page = FBank.decipher(FId, *stored);
        FStoredAsRead = *stored;
        FEditor->reloadKeeping(QByteArray(page.data(), qsizetype(page.size())), FFallback);
    });
}

// No setting gives windows-1252. A label that is unknown, or names an encoding not allowed as a
// fallback, is refused with the list of those that are.
Encoding PageEditing::fallbackEncoding() const {
    const std::optional<QString> label = readPageEncoding(FSettingsFile);
    if (!label) return Encoding::Windows1252;
    const std::optional<Encoding> encoding = encodingForLabel(label->toStdString());
    if (!encoding || !isFallbackEncoding(*encoding))
        throw SettingsError(
            QCoreApplication::translate("PageEditing", "%1 in the settings file %2 is \"%3\", which is none of %4")
                .arg(qel::settings::PageEncodingKey, FSettingsFile, shortForMessage(*label),
                     QString::fromStdString(fallbackEncodingNames())));
    return *encoding;
}

bool PageEditing::settle(const char* what) {
    return !FEditor || FEditor->closeAsking(what);
}

// An editor on an answer stays open while its own task is shown, as FTaskId is compared, not FId.
// A null Id has no key and so counts as another task.
bool PageEditing::allowTask(const QVariant& taskId) {
    if (!FEditor) return true;
    const RowKeyId task = rowKeyId(taskId);
    if (task.hasKey() && *task.id == FTaskId) return true;
    // The question was already answered with "Go back"; until the window has returned, further
    // moves are refused without asking again.
    if (FGoingBack) return false;
    if (FEditor->closeAsking(QT_TRANSLATE_NOOP("LeavingPrompt", "show another task"))) return true;
    // Back to the task whose page is being written, once the move is over.
    FGoingBack = true;
    // Copied, as the timer runs later and FTaskId may have changed by then. With this object as
    // its context, the timer does nothing once the object is gone.
    const int32_t back = FTaskId;
    QTimer::singleShot(0, this, [this, back] {
        FWindow.goToTask(back);
        FGoingBack = false;
    });
    FEditor->raise();
    return false;
}

}  // namespace qel::viewer
