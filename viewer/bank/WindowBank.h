#pragma once
// WindowBank: the bank the window shows, as its features may use it. It holds
// the form's connection and both tables (the form owns them, under their
// names), checks at opening that the tables have the fields the pages are read
// from (taskpages' rule), settles edits not yet posted, deletes a task with
// its answers, and keeps the secrets: features get keys, deciphered pages and
// puts through it, never the prefix or a raw table.

#include "pagewrite/PageRows.h"
#include "taskpages/RowKeyId.h"
#include "viewer/bank/UnpostedEditPrompts.h"
#include "viewer/dataset/Connection.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace qel {
struct PutOutcome;
struct PutRequest;
}  // namespace qel
namespace qel::data {
class Table;
}  // namespace qel::data

namespace qel::viewer {

class EditHistory;

class WindowBank {
public:
    // The secrets are copied and overwritten at teardown (wipe()).
    WindowBank(qel::data::Connection& connection, qel::data::Table& tasks, qel::data::Table& answers,
               const QString& location, const QString& password, const QString& contentKeyPrefix);
    ~WindowBank();
    WindowBank(const WindowBank&) = delete;
    WindowBank& operator=(const WindowBank&) = delete;

    // Opens the connection and both tables; throws DataError when the database
    // or a table or field the window reads is missing.
    void open(const qel::data::DatabaseWrapper& wrap);
    // As opened (a URI may carry a password: never shown as it is).
    QString location() const { return FLocation; }
    // As the window names it: a file's name, a server's location without a password.
    QString name() const;
    qel::data::Database& database();

    // The current row of a table, as its page is edited: whether there is one,
    // and its Id (and, for an answer, its task's) as stored.
    struct CurrentRow {
        bool exists = false;
        qel::taskpages::RowKeyId id;
        qel::taskpages::RowKeyId task;
    };
    // postNew: a new row is posted first, so that it gets its Id.
    CurrentRow currentRow(qel::PageTable table, bool postNew);

    // The key of the row with this Id (RowKeyLength bytes; the caller wipes it).
    void rowKey(int32_t id, char* key) const;
    // A stored page deciphered with its row's key.
    std::string decipher(int32_t id, const QByteArray& stored) const;
    // putPage under the window's prefix.
    qel::PutOutcome put(const qel::PutRequest& request);
    // For a connection of the bank's own (the search panel's): copies of the secrets.
    void copySecrets(QString& password, std::string& contentKeyPrefix) const;

    // Edits in either table not yet posted: asks (what: "close the window"),
    // then posts or discards. False: go back (or the post failed and was
    // reported through handle).
    bool settleUnpostedEdits(const char* what, const std::function<bool(const std::function<void()>&)>& handle);
    // The navigator's Delete on the tasks: asks about the answers, then
    // deletes in one transaction.
    void deleteCurrentTask();

    // The secrets overwritten.
    void wipe();

    // Undo and redo of this window's writes to both tables.
    EditHistory& history() { return *FHistory; }

    // The questions (UnpostedEditPrompts.h); tests answer them instead.
    std::function<UnpostedEditChoice(const char* what)> askUnpostedEdit;
    std::function<TaskDeletionChoice()> askTaskDeletion;

private:
    qel::data::Connection& FConnection;
    qel::data::Table& FTasks;
    qel::data::Table& FAnswers;
    QString FLocation;
    QString FPassword;
    std::string FContentKeyPrefix;
    std::unique_ptr<EditHistory> FHistory;
};

}  // namespace qel::viewer
