#pragma once
// EditHistory: the window's writes to both tables (posted edits, inserted and
// deleted rows), taken back and done again a step at a time. A step is written
// in one transaction, and only over rows that still hold what this window
// wrote: a row others changed or deleted since is not overwritten unless the
// user, asked, says so. An edit not yet posted is dropped first, as a step of
// its own.

#include "viewer/dataset/Table.h"

#include <QObject>
#include <QVector>

#include <functional>

namespace qel::data {
class Connection;
}  // namespace qel::data

namespace qel::viewer {

class EditHistory : public QObject {
    Q_OBJECT
public:
    EditHistory(qel::data::Connection& connection, qel::data::Table& tasks, qel::data::Table& answers,
                QObject* parent = nullptr);

    bool canUndo() const;
    bool canRedo() const;
    // Throw DataError; the step then stays where it was and the bank as it
    // was, as it does when the user keeps another's change.
    void undo();
    void redo();
    // The writes `run` makes are one step; none when it throws.
    void asOneStep(const std::function<void()>& run);

    // What the user is told when a row no longer holds what the step expects
    // (its text names the row); true: write over it all the same.
    std::function<bool(const QString& what)> askOverwrite;

signals:
    void changed();

private:
    struct Write {
        qel::data::Table* table;
        qel::data::RowWrite write;
    };
    using Step = QVector<Write>;

    void record(qel::data::Table* table, const qel::data::RowWrite& write);
    // Applies the step backwards (undo) or forwards; the keys it gets back go
    // into it. False: the user kept another's change, nothing was written.
    bool apply(Step& step, bool backwards);
    bool dropUnposted();

    qel::data::Connection& FConnection;
    qel::data::Table& FTasks;
    qel::data::Table& FAnswers;
    QVector<Step> FUndo;
    QVector<Step> FRedo;
    Step FGroup;
    bool FGrouping = false;
    bool FApplying = false;
};

}  // namespace qel::viewer
