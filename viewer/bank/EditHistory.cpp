/*
 * Records the posted writes of two tables as steps and replays a step backwards or forwards. The
 * tables' rowWritten signal feeds record(), which files a write as a step of its own or, inside
 * asOneStep(), into a group. undo() and redo() hand the last step of their list to apply() and
 * move it to the other list only when apply() returns true. apply() puts new row keys into the
 * step itself, so it works on the step in place, and FApplying keeps its own writes out of the
 * history.
 */
#include "viewer/bank/EditHistory.h"

#include "data/Transaction.h"
#include "taskpages/TaskPages.h"
#include "viewer/dataset/Connection.h"

#include <QCoreApplication>

#include <algorithm>
#include <optional>

namespace qel::viewer {

using namespace qel::data;

namespace {

using Kind = RowWrite::Kind;

bool sameValue(const QVariant& a, const QVariant& b) {
    // Null equals only null: a null and an empty text count as different, though toString() gives
    // an empty string for both.
    if (a.isNull() || b.isNull()) return a.isNull() == b.isNull();
    // What a grid typed (text) against what the engine gives back (a number).
    return a == b || a.toString() == b.toString();
}

// Only the columns flagged in `columns` are compared, so another user's change to a different
// field of the row is no conflict. QVector::value() gives false or a null QVariant past the end,
// so a short list causes no out-of-range access.
bool holds(const RowValues& stored, const RowValues& expected, const QVector<bool>& columns) {
    for (int i = 0; i < expected.size(); ++i)
        if (columns.value(i) && !sameValue(stored.value(i), expected.at(i))) return false;
    return true;
}

QString rowName(const Table& table, const RowValues& values) {
    const int id = table.fieldIndex(qel::taskpages::IdField);
    const QString kind = table.name() == qel::taskpages::TasksTable ? QStringLiteral("task") : QStringLiteral("answer");
    const QVariant value = id < 0 ? QVariant() : values.value(id);
    return value.isNull() ? QStringLiteral("a %1").arg(kind) : QStringLiteral("%1 %2").arg(kind, value.toString());
}

}  // namespace

EditHistory::EditHistory(Connection& connection, Table& tasks, Table& answers, QObject* parent)
    : QObject(parent), FConnection(connection), FTasks(tasks), FAnswers(answers) {
    for (Table* table : {&FTasks, &FAnswers})
        connect(table, &Table::rowWritten, this, [this, table](const RowWrite& write) { record(table, write); });
}

bool EditHistory::canUndo() const {
    // An unposted change alone makes undo available, since undo() drops it before it touches a
    // recorded step.
    return !FUndo.isEmpty() || FTasks.isModified() || FAnswers.isModified();
}

bool EditHistory::canRedo() const {
    return !FRedo.isEmpty();
}

void EditHistory::record(Table* table, const RowWrite& write) {
    if (FApplying) return;
    if (FGrouping) {
        FGroup << Write{table, write};
        return;
    }
    FUndo << Step{Write{table, write}};
    // A new write empties the redo list, whose steps expect the rows as they were before it.
    FRedo.clear();
    emit changed();
}

void EditHistory::asOneStep(const std::function<void()>& run) {
    FGroup.clear();
    FGrouping = true;
    try {
        run();
    } catch (...) {
        FGrouping = false;
        FGroup.clear();
        throw;
    }
    FGrouping = false;
    // A run that wrote nothing makes no step, and the redo list stays as it was.
    if (FGroup.isEmpty()) return;
    FUndo << FGroup;
    FGroup.clear();
    FRedo.clear();
    emit changed();
}

bool EditHistory::dropUnposted() {
    bool dropped = false;
    for (Table* table : {&FTasks, &FAnswers}) {
        if (table->state() != Table::State::Edit && table->state() != Table::State::Insert) continue;
        // isModified() is read before cancel() ends the edit. An edit opened but not changed is
        // cancelled too, yet does not count, so undo() goes on to a recorded step.
        dropped = dropped || table->isModified();
        table->cancel();
    }
    return dropped;
}

void EditHistory::undo() {
    if (dropUnposted() || FUndo.isEmpty()) {
        emit changed();
        return;
    }
    if (!apply(FUndo.last(), true)) return;
    FRedo << FUndo.takeLast();
    emit changed();
}

void EditHistory::redo() {
    if (FRedo.isEmpty()) return;
    dropUnposted();
    if (!apply(FRedo.last(), false)) return;
    FUndo << FRedo.takeLast();
    emit changed();
}

bool EditHistory::apply(Step& step, bool backwards) {
    // The keys as they will be once committed; the step learns them only then.
    QVector<RowKey> keys;
    for (const Write& write : step) keys << write.write.key;
    // A row taken out, whole as it was stored, so that it comes back whole (an insert's Id).
    QVector<std::optional<RowValues>> removed(step.size());
    {
        FApplying = true;
        // Reset clears the flag on every way out, the early return and an exception included. The
        // transaction is declared after it and so destroyed first, while the flag is still set.
        struct Reset {
            bool& flag;
            ~Reset() { flag = false; }
        } reset{FApplying};
        Transaction transaction(FConnection.database());
        for (int n = 0; n < step.size(); ++n) {
            // Undo runs the writes last to first: with three writes, n = 0, 1, 2 gives i = 2, 1,
            // 0.
            const int i = backwards ? int(step.size()) - 1 - n : n;
            Table& table = *step[i].table;
            const RowWrite& write = step[i].write;
            // What the row holds now if nobody else wrote it, and what it gets.
            const bool wasThere = backwards ? write.kind != Kind::Delete : write.kind != Kind::Insert;
            // Undoing an insert has wasThere true and willBe false, so the row is deleted; undoing
            // a delete has the reverse, so it is inserted; an update has both true. Redo swaps the
            // first two cases.
            const bool willBe = backwards ? write.kind != Kind::Insert : write.kind != Kind::Delete;
            const RowValues& expected = backwards ? write.after : write.before;
            const RowValues& wanted = backwards ? write.before : write.after;
            const std::optional<RowValues> stored = table.storedValues(keys[i]);
            QString conflict;
            if (wasThere && !stored)
                conflict = QCoreApplication::translate("EditHistory", "%1 was deleted by another user since")
                               .arg(rowName(table, expected));
            else if (wasThere && !holds(*stored, expected, write.columns))
                conflict = QCoreApplication::translate("EditHistory", "%1 was changed by another user since")
                               .arg(rowName(table, expected));
            if (!conflict.isEmpty()) {
                const QString question =
                    QCoreApplication::translate("EditHistory", "%1: %2 would overwrite their change.")
                        .arg(conflict, backwards ? QStringLiteral("undoing") : QStringLiteral("redoing"));
                // Theirs is kept; the step stays to be tried again.
                if (!askOverwrite || !askOverwrite(question)) return false;
            }
            // After an agreed overwrite the row may be gone: a delete then has nothing to do, and
            // an update puts the row back through insertStored().
            if (!willBe) {
                if (stored) table.deleteStored(keys[i], *stored);
                removed[i] = stored;
            } else if (wasThere && stored) {
                table.writeStored(keys[i], *stored, wanted, write.columns);
            } else {
                keys[i] = table.insertStored(wanted);
            }
        }
        transaction.commit();
    }
    // This runs only after the commit, so a refused or failed step keeps its old keys. For an
    // insert just undone, `after` becomes the whole deleted row, so that redo inserts it with
    // every column.
    for (int i = 0; i < step.size(); ++i) {
        RowWrite& write = step[i].write;
        write.key = keys[i];
        if (!removed[i] || write.kind != Kind::Insert) continue;
        write.after = *removed[i];
        write.columns = QVector<bool>(write.after.size(), true);
    }
    // Both tables read afresh, the current task the one the step touched when it is still there.
    for (Table* table : {&FTasks, &FAnswers}) {
        if (!table->isActive()) continue;
        const auto touched =
            std::find_if(step.cbegin(), step.cend(), [table](const Write& write) { return write.table == table; });
        table->reloadAt(touched != step.cend() ? std::optional<RowKey>(touched->write.key) : table->currentKey());
    }
    return true;
}

}  // namespace qel::viewer
