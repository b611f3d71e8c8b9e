/*
 * Opens a connection and its two tables, and carries out what concerns both of them or needs the
 * key prefix. open() has to come first, since put() and the task deletion work on what it opened.
 * Pages are tied to a row's stored Id, which rowKey() and decipher() combine with the prefix.
 * settleUnpostedEdits() and deleteCurrentTask() ask through hooks that must be set beforehand, as
 * calling an empty std::function throws.
 */
#include "viewer/bank/WindowBank.h"

#include "data/Location.h"
#include "data/Transaction.h"
#include "pages/PageCipher.h"
#include "pagewrite/PutPage.h"
#include "rtl/SecureWipe.h"
#include "secrets/SecretWipe.h"
#include "taskpages/TaskPages.h"
#include "viewer/bank/EditHistory.h"
#include "viewer/dataset/Table.h"

#include <QFileInfo>

using namespace qel;

namespace qel::viewer {

using namespace qel::data;
using namespace qel::taskpages;

WindowBank::WindowBank(Connection& connection, Table& tasks, Table& answers, const QString& location,
                       const QString& password, const QString& contentKeyPrefix)
    : FConnection(connection),
      FTasks(tasks),
      FAnswers(answers),
      FLocation(location),
      FPassword(password),
      FContentKeyPrefix(latin1Secret(contentKeyPrefix)),
      FHistory(std::make_unique<EditHistory>(connection, tasks, answers)) {}

QString WindowBank::name() const {
    // A path such as /data/bank.db gives bank.db.
    return isUriLocation(FLocation) ? displayLocation(FLocation) : QFileInfo(FLocation).fileName();
}

WindowBank::~WindowBank() {
    wipe();
}

void WindowBank::open(const DatabaseWrapper& wrap) {
    // The connection must be open before openTable(), and both stores before their fields can be
    // checked.
    FConnection.open(FLocation, FPassword, wrap);
    FTasks.open(FConnection.openTable(TasksTable));
    FAnswers.open(FConnection.openTable(AnswersTable));
    // The tasks' image field, whose content is never read, is checked where
    // the display looks it up.
    requirePageFields(FTasks.openedStore(), FAnswers.openedStore(), false);
}

Database& WindowBank::database() {
    return FConnection.database();
}

WindowBank::CurrentRow WindowBank::currentRow(qel::PageTable table, bool postNew) {
    Table& rows = table == qel::PageTable::Tasks ? FTasks : FAnswers;
    CurrentRow row;
    // A closed table or no current row gives exists == false, with both Ids left at their
    // defaults.
    if (!rows.isActive() || rows.currentRow() < 0) return row;
    if (postNew && rows.state() == Table::State::Insert) rows.post();
    row.exists = true;
    // The stored value is read, not the one being edited: the page belongs to the Id in the
    // database, even while the user changes that field.
    row.id = rowKeyId(rows.currentStoredValue(rows.fieldIndex(IdField)));
    if (table == qel::PageTable::Answers) row.task = rowKeyId(rows.currentStoredValue(rows.fieldIndex(TaskIdField)));
    return row;
}

void WindowBank::rowKey(int32_t id, char* key) const {
    qel::rowKey(FContentKeyPrefix, id, key);
}

std::string WindowBank::decipher(int32_t id, const QByteArray& stored) const {
    qel::PageDecipherer cipher(FContentKeyPrefix);
    return cipher.decipher(id, std::string_view(stored.constData(), size_t(stored.size())));
}

qel::PutOutcome WindowBank::put(const qel::PutRequest& request) {
    return qel::putPage(FConnection.database(), FContentKeyPrefix, request);
}

void WindowBank::copySecrets(QString& password, std::string& contentKeyPrefix) const {
    password = FPassword;
    contentKeyPrefix = FContentKeyPrefix;
}

bool WindowBank::settleUnpostedEdits(const char* what,
                                     const std::function<bool(const std::function<void()>&)>& handle) {
    const auto unposted = [](const Table& table) {
        return table.isActive() && table.state() != Table::State::Browse && table.isModified();
    };
    // Without a changed row in either table nobody is asked and the caller may go on.
    if (!unposted(FTasks) && !unposted(FAnswers)) return true;
    switch (askUnpostedEdit(what)) {
        case UnpostedEditChoice::GoBack:
            return false;
        case UnpostedEditChoice::Discard:
            FTasks.cancel();
            FAnswers.cancel();
            return true;
        case UnpostedEditChoice::Post:
            break;
    }
    // A post the database refuses keeps the row in Edit with everything typed.
    return handle([&] {
        // Tasks are posted first; when that throws, the loop ends and the answers' edit stays
        // unposted.
        for (Table* table : {&FTasks, &FAnswers})
            if (unposted(*table)) table->post();
    });
}

void WindowBank::deleteCurrentTask() {
    const TaskDeletionChoice choice = askTaskDeletion();
    if (choice == TaskDeletionChoice::Cancel) return;
    if (FTasks.state() == Table::State::Insert) {
        FTasks.deleteCurrent();  // a new task, not stored yet
        return;
    }
    // The Id as stored (an edit under way may have changed it); a task without
    // a whole-number Id has no answers.
    const RowKeyId id = rowKeyId(FTasks.currentStoredValue(FTasks.fieldIndex(IdField)));
    // Undone together: the task with the answers that went with it.
    FHistory->asOneStep([&] {
        // Both deletions share this transaction. An exception from either leaves the block before
        // commit() and makes asOneStep() drop the group, so no step is recorded.
        Transaction transaction(FConnection.database());
        if (choice == TaskDeletionChoice::TaskAndAnswers && id.hasKey()) FAnswers.deleteStoredRows(TaskIdField, *id.id);
        // The task leaves the grid only once both deletions are committed.
        FTasks.deleteCurrent([&] { transaction.commit(); });
    });
}

void WindowBank::wipe() {
    // The prefix keeps its length and only its bytes change, so no page may be read or put after
    // this. The destructor calls wipe() too, so it has to bear running twice.
    WipeBytes(FContentKeyPrefix.data(), 0, FContentKeyPrefix.size());
    wipeSecret(FPassword);
}

}  // namespace qel::viewer
