#pragma once
// Table: an open table as the window uses it, whatever the engine. It keeps one
// current row, the end flags, the filter and an edit buffer, and tells the grids
// and the navigator about every change through its signals.
//
// Rows are numbered 0.. in table order under the current filter. Only the keys
// of the rows reached so far are known (loadedRowCount); more are read on demand,
// so opening a large table reads one batch of keys, not every row. Row values are
// read in batches and kept in a bounded cache (RowCache).
//
// Others may change the table meanwhile. A row deleted since its key was read
// stays listed, marked deleted, with null values, until the table is read
// afresh (open, refresh, a new filter); moving onto it works, changing it is
// refused. A row whose values changed between two reads is marked changed.
//
// Data-layer failures throw DataError. After a failed read the grids' reads
// (shownValue, loadMore) do not go to the store again until something has
// been read again: a lost server is not asked once for every cell painted.

#include "data/FieldInfo.h"
#include "data/RowFilter.h"
#include "data/RowStore.h"
#include "viewer/dataset/Field.h"
#include "viewer/dataset/RowCache.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace qel::data {

// A write this table made for the user, as it can be taken back: the row's key
// after the write, its values before and after (null rows for an insert's
// before and a deletion's after), the columns written (an insert's: those
// typed, its `after` holding only them).
struct RowWrite {
    enum class Kind { Update, Insert, Delete };
    Kind kind = Kind::Update;
    RowKey key = 0;
    RowValues before;
    RowValues after;
    QVector<bool> columns;
};

class Table : public QObject {
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };

    explicit Table(QObject* parent = nullptr);
    ~Table() override;

    // Takes the store over and makes the first row current.
    void open(std::unique_ptr<RowStore> store);
    // Switches the table off: a pending edit is dropped, rows are forgotten; the
    // name stays for messages.
    void close();

    bool isActive() const { return FState != State::Inactive; }
    bool isReadOnly() const;
    QString name() const { return FName; }
    // Empty while the table is switched off.
    const QVector<FieldInfo>& fields() const { return FFields; }
    // What the table was opened on, for a check of its fields.
    const RowStore& openedStore() const { return store(); }
    int fieldIndex(const QString& name) const;  // -1 when absent
    // The field on the current row; throws DataError naming table and field.
    Field fieldByName(const QString& name);

    // See RowFilter for the accepted form. On success the first row becomes
    // current; a refused text leaves filter, rows and cursor as they were.
    QString filterText() const { return FFilterText; }
    void setFilterText(const QString& text);

    // Rows known so far (plus the pending inserted row, if any).
    int loadedRowCount() const;
    // For the grids: whether loadMore() would read. Not while the table
    // announces a change (a listener loading then would read the same batch a
    // second time), nor while reads are failing.
    bool canLoadMore() const;
    // Reads the next batch of keys; returns false when there were none.
    bool loadMore();

    // Value of a known row; the current row shows the edit buffer while editing.
    // A row deleted by others gives null values.
    QVariant value(int row, int column);
    QVariant currentValue(int column);
    // The current row's value as stored, also while it is being edited.
    QVariant currentStoredValue(int column);
    // For the grids: the same without an exception; `mark` says what else to
    // show. A failed read gives NotRead (and lastReadError() the reason).
    QVariant shownValue(int row, int column, RowMark& mark);
    // What is known about the row without reading it.
    RowMark rowMark(int row) const;
    RowMark currentRowMark() const { return rowMark(FCurrent); }
    // Why the last read failed; empty once a read has worked again.
    QString lastReadError() const { return FReadError; }
    // The current row's key; none without a current row or for a new one.
    std::optional<RowKey> currentKey() const;

    // The cursor. currentRow() is -1 when there are no rows.
    int currentRow() const { return FCurrent; }
    bool isEmpty() const { return loadedRowCount() == 0; }
    bool bof() const { return FBof; }
    // True after next() from the last row (the last row stays current), after
    // last(), and at once when there are no rows.
    bool eof() const { return FEof; }
    void first();
    void prior();
    void next();
    void last();
    // Moves to a row chosen in a grid. Ignored while the table is announcing a
    // change of its rows: a grid moving its own selection then must not move
    // (and so post or drop) the row being changed.
    void moveTo(int row);
    // Makes the first row (in table order, under the current filter) whose
    // field equals value current, posting or dropping an edit first. Returns
    // false, leaving the cursor, when no row has it. Throws DataError.
    bool locate(const QString& field, int32_t value);

    // Editing: a cursor move, a filter change or a refresh posts a modified row
    // first and drops an unmodified one. A post the engine refuses (for example
    // because another user changed the row meanwhile) throws and leaves the
    // row in Edit with everything typed.
    State state() const { return FState; }
    bool isModified() const;
    void edit();
    void insert();
    // Sets a field of the current row, entering Edit when browsing.
    void setValue(int column, const QVariant& value);
    void post();
    void cancel();
    // Deletes the current row. `commit`, when given, runs after the store has
    // deleted it and before the grids are told (to commit a transaction that
    // holds it); when it throws the table stays as it was.
    void deleteCurrent(const std::function<void()>& commit = {});
    // Deletes from the store every row whose field equals value, listed or
    // not. What the table lists stays until it is read again: for a deletion
    // that goes with another table's, in one transaction. Returns how many.
    int deleteStoredRows(const QString& field, int32_t value);
    // Reads the rows again, keeping the current row where it still exists.
    void refresh();

    // Taking writes back (and doing them again): straight to the store, not
    // announced as rowWritten; the caller holds the transaction and reads the
    // table again once it is committed. storedValues is empty for a row that
    // is no longer stored; `asRead` is what it gave (a server refuses a row
    // changed since).
    std::optional<RowValues> storedValues(RowKey key);
    void writeStored(RowKey key, const RowValues& asRead, const RowValues& values, const QVector<bool>& columns);
    RowKey insertStored(const RowValues& values);
    void deleteStored(RowKey key, const RowValues& asRead);
    // The current row is the one with this key, when it is listed.
    void reloadAt(std::optional<RowKey> key);

signals:
    void aboutToReset();
    void reset();
    void rowsAboutToBeAppended(int first, int last);
    void rowsAppended();
    void rowAboutToBeInserted(int row);
    void rowInserted();
    void rowAboutToBeRemoved(int row);
    void rowRemoved();
    void rowChanged(int row);
    // A read marked rows (deleted, changed), or reads work again after failing.
    void marksChanged();
    // The current row, the end flags or the state changed.
    void cursorChanged();
    // A post or a deletion was stored (deleteStoredRows: each row, before its
    // transaction is committed).
    void rowWritten(const qel::data::RowWrite& write);

private:
    RowStore& store() const;
    int keyIndex(int row) const;
    bool insertPending() const { return FState == State::Insert; }
    void requireWritable(const char* operation) const;
    void checkBrowseMode();
    bool loadNextKeys();
    void loadKeysUntil(RowKey key);
    void loadAllKeys();
    void reload(std::optional<RowKey> keepKey);
    // After a post: a failure to read says that the row was saved all the same.
    void reloadAfterWrite(RowKey key);
    RowValues storedRow(int row);
    // Runs a read of the store, noting whether reads fail.
    template <typename Read>
    auto read(Read readStore);
    void refuseIfDeleted(int row, const char* action);
    void setCursor(int row, bool bof, bool eof);
    void setState(State state);
    RowValues emptyRow() const;
    template <typename Signal, typename... Args>
    void announce(Signal signal, Args... args);

    std::unique_ptr<RowStore> FStore;
    QString FName;
    QVector<FieldInfo> FFields;
    State FState = State::Inactive;
    QString FFilterText;
    RowFilter FFilter;
    QVector<RowKey> FKeys;
    bool FAllKeysLoaded = true;
    RowCache FRows;
    QString FReadError;
    int FCurrent = -1;
    bool FBof = true;
    bool FEof = true;
    RowValues FBuffer;
    RowValues FAsRead;  // the edited row's values when editing began
    QVector<bool> FChanged;
    bool FAnnouncing = false;
};

}  // namespace qel::data
