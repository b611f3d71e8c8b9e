/*
 * Presents a RowStore as a scrollable list with a cursor and one row at a time in edit. FKeys
 * holds the keys read so far, in ascending order and loaded in batches; values are fetched through
 * FRows only when a row is asked for. An edited or inserted row lives in FBuffer until post()
 * writes it or cancel() drops it, and moving the cursor settles it first through
 * checkBrowseMode(). Store reads go through read(), which remembers a failure, and changes to the
 * row list are made between paired signals sent by announce(). Most operations read before they
 * change anything, so a DataError leaves the list as it was.
 */
#include "viewer/dataset/Table.h"

#include <QCoreApplication>

#include "data/DataError.h"

#include <algorithm>

namespace qel::data {

namespace {

// Keys are read in batches: the first batch fills the grid, later ones come as
// the cursor or the grid moves on. Values are read a batch of rows at a time.
constexpr int KeyBatch = 256;
constexpr int RowBatch = 64;
// Jumping to the end wants every key, so far fewer and larger reads (1048576 keys each) are used
// than for scrolling.
constexpr int AllKeysBatch = 1 << 20;

}  // namespace

Table::Table(QObject* parent) : QObject(parent) {}

// Sends one signal with FAnnouncing set, so that a listener which asks for more keys or moves the
// cursor meanwhile is turned away and cannot change the row list in the middle of a change. A
// nested call leaves the flag for the outermost one to clear.
template <typename Signal, typename... Args>
void Table::announce(Signal signal, Args... args) {
    const bool outer = !FAnnouncing;
    FAnnouncing = true;
    emit(this->*signal)(args...);
    if (outer) FAnnouncing = false;
}

Table::~Table() = default;

// Runs one read of the store and keeps FReadError in step with its outcome. A failure is
// remembered and rethrown; while it is remembered, canLoadMore() and shownValue() do not try again
// by themselves. The first read that succeeds clears it and tells the grids, whose rows marked
// NotRead can then be filled.
template <typename Read>
auto Table::read(Read readStore) {
    try {
        auto result = readStore();
        if (!FReadError.isEmpty()) {
            FReadError.clear();
            emit marksChanged();
        }
        return result;
    } catch (const DataError& e) {
        FReadError = e.text();
        throw;
    }
}

void Table::open(std::unique_ptr<RowStore> store) {
    // Read from the new store before the old one is let go: if this throws, the table keeps what
    // it had.
    const QVector<RowKey> firstKeys = read([&] { return store->keys(FFilter, std::nullopt, KeyBatch); });
    announce(&Table::aboutToReset);
    FStore = std::move(store);
    FName = FStore->name();
    FFields = FStore->fields();
    FKeys = firstKeys;
    // A short batch proves the end. With exactly 256 rows the flag stays false, and the next read
    // returns an empty batch that sets it.
    FAllKeysLoaded = firstKeys.size() < KeyBatch;
    FRows.clear();
    FBuffer.clear();
    FAsRead.clear();
    FChanged.clear();
    FState = State::Browse;
    FCurrent = FKeys.isEmpty() ? -1 : 0;
    FBof = true;
    FEof = FKeys.isEmpty();
    announce(&Table::reset);
    emit cursorChanged();
}

// The name and the filter are kept: store() still names the table in its message, and a later
// open() reads its keys through the same filter.
void Table::close() {
    if (!isActive()) return;
    announce(&Table::aboutToReset);
    FState = State::Inactive;
    FStore.reset();
    FFields.clear();
    FKeys.clear();
    FAllKeysLoaded = true;
    FRows.clear();
    FReadError.clear();
    FBuffer.clear();
    FAsRead.clear();
    FChanged.clear();
    FCurrent = -1;
    FBof = FEof = true;
    announce(&Table::reset);
    emit cursorChanged();
}

RowStore& Table::store() const {
    if (!FStore) throw DataError(QCoreApplication::translate("Table", "Table \"%1\" is not open").arg(FName));
    return *FStore;
}

bool Table::isReadOnly() const {
    return !FStore || FStore->isReadOnly();
}

int Table::fieldIndex(const QString& name) const {
    for (int i = 0; i < FFields.size(); ++i)
        if (FFields[i].name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

Field Table::fieldByName(const QString& name) {
    store();
    const int column = fieldIndex(name);
    if (column < 0)
        throw DataError(QCoreApplication::translate("Table", "Table \"%1\" has no field \"%2\"").arg(FName, name));
    return Field(*this, column);
}

// The field is checked first, then an edit under way is settled, then the keys are read; a failure
// at any of these steps leaves the old filter in force.
void Table::setFilterText(const QString& text) {
    const RowFilter filter = RowFilter::parse(text);
    if (!filter.isEmpty() && fieldIndex(filter.condition().field) < 0)
        throw DataError(QCoreApplication::translate("Table", "Filter \"%1\" refused: table \"%2\" has no field \"%3\"")
                            .arg(text, FName, filter.condition().field));
    if (!isActive()) {
        FFilter = filter;
        FFilterText = text;
        return;
    }
    checkBrowseMode();
    // Read before changing anything: a failing engine leaves the table as it was.
    const QVector<RowKey> firstKeys = read([&] { return store().keys(filter, std::nullopt, KeyBatch); });
    announce(&Table::aboutToReset);
    FFilter = filter;
    FFilterText = text;
    FKeys = firstKeys;
    // The rows as they are now, none held from an earlier read.
    FRows.clear();
    FAllKeysLoaded = firstKeys.size() < KeyBatch;
    FCurrent = FKeys.isEmpty() ? -1 : 0;
    FBof = true;
    FEof = FKeys.isEmpty();
    announce(&Table::reset);
    emit cursorChanged();
}

// A pending insert counts as a row although it has no key yet, so row numbers and indexes into
// FKeys can differ by one; keyIndex() translates.
int Table::loadedRowCount() const {
    return FKeys.size() + (insertPending() ? 1 : 0);
}

// For loading on a grid's own initiative: it stops after a failed read, so that a grid does not
// repeat the failure endlessly. A cursor step goes to loadNextKeys() directly and does try again.
bool Table::canLoadMore() const {
    return isActive() && !FAllKeysLoaded && !FAnnouncing && FReadError.isEmpty();
}

bool Table::loadMore() {
    return canLoadMore() && loadNextKeys();
}

bool Table::loadNextKeys() {
    if (!isActive() || FAllKeysLoaded || FAnnouncing) return false;
    // Continues after the last key held rather than at a row count, so rows deleted or added
    // elsewhere before that point do not shift the batch.
    const std::optional<RowKey> after = FKeys.isEmpty() ? std::nullopt : std::optional<RowKey>(FKeys.last());
    const QVector<RowKey> batch = read([&] { return store().keys(FFilter, after, KeyBatch); });
    FAllKeysLoaded = batch.size() < KeyBatch;
    if (batch.isEmpty()) return false;
    // With 256 keys held and a full batch, rows 256 to 511 are announced; a pending insert moves
    // both ends up by one.
    const int firstRow = loadedRowCount();
    announce(&Table::rowsAboutToBeAppended, firstRow, firstRow + int(batch.size()) - 1);
    FKeys += batch;
    announce(&Table::rowsAppended);
    return true;
}

void Table::loadAllKeys() {
    if (!isActive() || FAllKeysLoaded || FAnnouncing) return;
    const std::optional<RowKey> after = FKeys.isEmpty() ? std::nullopt : std::optional<RowKey>(FKeys.last());
    // Collected apart and appended in one go: listeners get a single announcement, and a failure
    // in a later batch leaves FKeys untouched.
    QVector<RowKey> rest;
    for (std::optional<RowKey> from = after;;) {
        const QVector<RowKey> batch = read([&] { return store().keys(FFilter, from, AllKeysBatch); });
        rest += batch;
        if (batch.size() < AllKeysBatch) break;
        from = batch.last();
    }
    FAllKeysLoaded = true;
    if (rest.isEmpty()) return;
    const int firstRow = loadedRowCount();
    announce(&Table::rowsAboutToBeAppended, firstRow, firstRow + int(rest.size()) - 1);
    FKeys += rest;
    announce(&Table::rowsAppended);
}

// Rows below a pending insert are one further down than their keys: with the new row at 2, row 5
// has key 4. For the new row itself the result is the key it pushed down, so callers must rule
// that row out first.
int Table::keyIndex(int row) const {
    return insertPending() && row > FCurrent ? row - 1 : row;
}

// The stored values of a row, never those being edited. A row not held is read together with
// following ones, as a grid will soon want them too. A row found to be deleted gives a full set of
// null values, so callers can index any column.
RowValues Table::storedRow(int row) {
    const int first = keyIndex(row);
    const RowKey key = FKeys.at(first);
    if (const RowValues* held = FRows.find(key)) return *held;
    if (FRows.isDeleted(key)) return emptyRow();

    // The row and those after it that are not held yet.
    QVector<RowKey> batch;
    // Rows already held or known deleted are passed over, so the batch may reach further: with
    // rows 11 to 20 held, reading row 10 asks for 10, 21, 22 and so on, up to 64 keys.
    for (int i = first; i < FKeys.size() && batch.size() < RowBatch; ++i)
        if (i == first || (!FRows.find(FKeys[i]) && !FRows.isDeleted(FKeys[i]))) batch.append(FKeys[i]);
    if (read([&] { return FRows.read(store(), batch); })) emit marksChanged();
    const RowValues* values = FRows.find(key);
    return values ? *values : emptyRow();
}

// A position outside the list gives an invalid QVariant, but a failing read throws; shownValue()
// is the variant that does not.
QVariant Table::value(int row, int column) {
    if (row < 0 || row >= loadedRowCount() || column < 0 || column >= FFields.size()) return QVariant();
    if (row == FCurrent && (FState == State::Edit || FState == State::Insert)) return FBuffer.value(column);
    return storedRow(row).value(column);
}

// The value in the store even while the row is being edited; a new row has none yet.
QVariant Table::currentStoredValue(int column) {
    store();
    if (FCurrent < 0 || insertPending() || column < 0 || column >= FFields.size()) return QVariant();
    return storedRow(FCurrent).value(column);
}

// What a grid paints. A DataError becomes the mark NotRead, since painting has nobody to catch it.
QVariant Table::shownValue(int row, int column, RowMark& mark) {
    mark = RowMark::None;
    if (row < 0 || row >= loadedRowCount() || column < 0 || column >= FFields.size()) return QVariant();
    if (row == FCurrent && (FState == State::Edit || FState == State::Insert)) return FBuffer.value(column);
    const RowKey key = FKeys.at(keyIndex(row));
    // After a failed read, rows not held are reported as such at once; otherwise each cell painted
    // would wait for the same failure.
    if (!FRows.find(key) && !FRows.isDeleted(key) && !FReadError.isEmpty()) {
        mark = RowMark::NotRead;
        return QVariant();
    }
    try {
        const QVariant shown = storedRow(row).value(column);
        // Asked for after storedRow(), because that read may be what finds the row deleted or
        // changed.
        mark = FRows.mark(key);
        return shown;
    } catch (const DataError&) {
        mark = RowMark::NotRead;
        return QVariant();
    }
}

RowMark Table::rowMark(int row) const {
    if (row < 0 || row >= loadedRowCount() || (insertPending() && row == FCurrent)) return RowMark::None;
    return FRows.mark(FKeys.at(keyIndex(row)));
}

std::optional<RowKey> Table::currentKey() const {
    if (FCurrent < 0 || FCurrent >= loadedRowCount() || insertPending()) return std::nullopt;
    return FKeys.at(FCurrent);
}

void Table::refuseIfDeleted(int row, const char* action) {
    // Called for its effect: a row not held is read now, so the mark below is known. A row already
    // held is not read again.
    storedRow(row);
    if (rowMark(row) == RowMark::Deleted)
        throw DataError(
            QCoreApplication::translate("Table",
                                        "Table \"%1\": this row was deleted by another user after the list was read, "
                                        "so it cannot be %2. Refresh shows the table as it is now.")
                .arg(FName, QLatin1String(action)));
}

QVariant Table::currentValue(int column) {
    store();
    return FCurrent < 0 ? QVariant() : value(FCurrent, column);
}

// Does nothing when position and both flags stay the same, so cursorChanged means a real change.
void Table::setCursor(int row, bool bof, bool eof) {
    if (row == FCurrent && bof == FBof && eof == FEof) return;
    FCurrent = row;
    FBof = bof;
    FEof = eof;
    emit cursorChanged();
}

void Table::setState(State state) {
    FState = state;
    emit cursorChanged();
}

void Table::first() {
    store();
    checkBrowseMode();
    setCursor(isEmpty() ? -1 : 0, true, isEmpty());
}

// The flags tell of a step beyond the end, not of standing on it: moving from row 1 to row 0
// leaves bof false, and only another prior() sets it, with the cursor still on row 0. next() does
// the same with eof.
void Table::prior() {
    store();
    checkBrowseMode();
    if (FCurrent > 0)
        setCursor(FCurrent - 1, false, false);
    else
        setCursor(FCurrent, true, FCurrent < 0);
}

void Table::next() {
    store();
    checkBrowseMode();
    if (FCurrent < 0)
        setCursor(-1, true, true);
    else if (FCurrent + 1 < loadedRowCount() || loadNextKeys())
        setCursor(FCurrent + 1, false, false);
    else
        setCursor(FCurrent, false, true);
}

// Has to load every key to know the last row. Unlike next(), it sets eof at once on arriving
// there.
void Table::last() {
    store();
    checkBrowseMode();
    loadAllKeys();
    setCursor(isEmpty() ? -1 : loadedRowCount() - 1, isEmpty(), true);
}

void Table::moveTo(int row) {
    store();
    if (FAnnouncing || row == FCurrent || row < 0 || row >= loadedRowCount()) return;
    if (FState == State::Browse) {
        setCursor(row, false, false);
        return;
    }
    // Leaving an edited or inserted row posts or drops it, which may renumber the
    // rows: find the target again by its key.
    const bool targetIsStored = !(insertPending() && row == FCurrent);
    const RowKey target = FKeys.at(keyIndex(row));
    checkBrowseMode();
    if (!targetIsStored) return;
    loadKeysUntil(target);
    const auto found = std::lower_bound(FKeys.cbegin(), FKeys.cend(), target);
    // If the target row has gone, the cursor stays where settling the edit put it.
    if (found != FKeys.cend() && *found == target) setCursor(int(found - FKeys.cbegin()), false, false);
}

// Moves to the first row, in key order, whose field has this value. When no such row exists it
// returns false before an edit under way is touched.
bool Table::locate(const QString& field, int32_t value) {
    store();
    if (fieldIndex(field) < 0)
        throw DataError(QCoreApplication::translate("Table", "Table \"%1\" has no field \"%2\"").arg(FName, field));
    // The engine's filter finds the row's key without reading the rows before it.
    const QVector<RowKey> found = read([&] {
        return store().keys(RowFilter(FieldEquals{field, value}), std::nullopt, 1);
    });
    if (found.isEmpty()) return false;
    checkBrowseMode();
    if (!FFilter.isEmpty()) {
        // Under a filter the row must also pass it.
        const QVector<RowKey> passing = read([&] { return store().keys(FFilter, found.first() - 1, 1); });
        if (passing.isEmpty() || passing.first() != found.first()) return false;
    }
    loadKeysUntil(found.first());
    const auto row = std::lower_bound(FKeys.cbegin(), FKeys.cend(), found.first());
    if (row == FKeys.cend() || *row != found.first()) return false;
    setCursor(int(row - FKeys.cbegin()), false, false);
    return true;
}

// A column counts as changed once setValue() was called for it, even with an equal value.
bool Table::isModified() const {
    return std::find(FChanged.cbegin(), FChanged.cend(), true) != FChanged.cend();
}

void Table::requireWritable(const char* operation) const {
    // Asked first so that a closed table is reported as not open; isReadOnly() is true for it as
    // well.
    store();
    if (isReadOnly())
        throw DataError(QCoreApplication::translate("Table", "Table \"%1\" is read-only: cannot %2")
                            .arg(FName, QLatin1String(operation)));
}

// Settles an edit or insert before the cursor or the list moves. Untouched rows are dropped
// without a write, so an insert nobody typed into leaves nothing in the store. When post() throws,
// the caller's move does not happen and the edit stays open.
void Table::checkBrowseMode() {
    if (FState != State::Edit && FState != State::Insert) return;
    if (isModified())
        post();
    else
        cancel();
}

RowValues Table::emptyRow() const {
    return RowValues(FFields.size());
}

// On a table without a current row this starts an insert instead, so callers must not assume
// State::Edit afterwards.
void Table::edit() {
    requireWritable("edit");
    if (FState == State::Edit || FState == State::Insert) return;
    if (FCurrent < 0) {
        insert();
        return;
    }
    refuseIfDeleted(FCurrent, "changed");
    FBuffer = storedRow(FCurrent);
    // The values before editing, given to the store with the new ones when posting; FBuffer alone
    // changes from here on.
    FAsRead = FBuffer;
    FChanged = QVector<bool>(FFields.size(), false);
    setState(State::Edit);
    emit rowChanged(FCurrent);
}

void Table::insert() {
    requireWritable("insert");
    checkBrowseMode();
    // The new row takes the current row's place and pushes it down; in an empty list it becomes
    // row 0.
    const int row = std::max(FCurrent, 0);
    announce(&Table::rowAboutToBeInserted, row);
    FBuffer = emptyRow();
    FChanged = QVector<bool>(FFields.size(), false);
    FState = State::Insert;
    FCurrent = row;
    FBof = FEof = false;
    announce(&Table::rowInserted);
    emit cursorChanged();
}

void Table::setValue(int column, const QVariant& value) {
    requireWritable("edit");
    if (column < 0 || column >= FFields.size())
        throw DataError(QCoreApplication::translate("Table", "Table \"%1\" has no field number %2")
                            .arg(FName, QString::number(column)));
    if (FState == State::Browse) edit();
    FBuffer[column] = value;
    FChanged[column] = true;
    emit rowChanged(FCurrent);
}

// Writes the pending row. The store is called before any member changes, so when it refuses, the
// buffer and the state remain and the user can correct or cancel.
void Table::post() {
    if (FState == State::Edit) {
        const RowKey key = FKeys.at(FCurrent);
        const RowKey newKey = store().updateRowAsRead(key, FAsRead, FBuffer, FChanged);
        const RowWrite write{RowWrite::Kind::Update, newKey, FAsRead, FBuffer, FChanged};
        // The held values are outdated now. The next read also counts as the first, so the
        // window's own change is not marked as someone else's.
        FRows.forget(key);
        FBuffer.clear();
        FAsRead.clear();
        FChanged.clear();
        FState = State::Browse;
        emit rowWritten(write);
        // A write can change the row's key and with it its place in the order, which only a reload
        // can show. With the same key the list is not read again, so a row that no longer passes
        // the filter stays listed until a reload.
        if (newKey != key) {
            reloadAfterWrite(newKey);
        } else {
            emit rowChanged(FCurrent);
            emit cursorChanged();
        }
    } else if (FState == State::Insert) {
        const RowKey key = store().insertRow(FBuffer);
        // What was typed; what the engine filled in (the Id) is read when it is undone.
        const RowWrite write{RowWrite::Kind::Insert, key, emptyRow(), FBuffer, FChanged};
        reloadAfterWrite(key);
        emit rowWritten(write);
    }
}

// This and the three methods below work on the store by key, past the cursor, the cache and the
// edit buffer, and send no rowWritten. The list shows their writes only once it is read again, for
// which reloadAt() is there.
std::optional<RowValues> Table::storedValues(RowKey key) {
    const QHash<RowKey, RowValues> found = read([&] { return store().existingRows({key}); });
    const auto row = found.constFind(key);
    if (row == found.cend()) return std::nullopt;
    return *row;
}

void Table::writeStored(RowKey key, const RowValues& asRead, const RowValues& values, const QVector<bool>& columns) {
    requireWritable("edit");
    store().updateRowAsRead(key, asRead, values, columns);
}

RowKey Table::insertStored(const RowValues& values) {
    requireWritable("insert");
    return store().insertRow(values);
}

void Table::deleteStored(RowKey key, const RowValues& asRead) {
    requireWritable("delete");
    store().deleteRowAsRead(key, asRead);
}

void Table::reloadAt(std::optional<RowKey> key) {
    store();
    reload(key);
}

// Turns a failed reload after a successful write into a message that says the row is saved.
void Table::reloadAfterWrite(RowKey key) {
    try {
        reload(key);
    } catch (const DataError& e) {
        // Stored all the same: a new row must not be posted a second time.
        cancel();
        throw DataError(
            QCoreApplication::translate("Table",
                                        "Table \"%1\": the row was saved, but the table could not be read again "
                                        "(%2). Refresh shows the row.")
                .arg(FName, e.text()));
    }
}

void Table::cancel() {
    if (FState == State::Edit) {
        FBuffer.clear();
        FAsRead.clear();
        FChanged.clear();
        setState(State::Browse);
        emit rowChanged(FCurrent);
    } else if (FState == State::Insert) {
        const int row = FCurrent;
        announce(&Table::rowAboutToBeRemoved, row);
        FBuffer.clear();
        FAsRead.clear();
        FChanged.clear();
        FState = State::Browse;
        // The row that the insert had pushed down becomes current again.
        FCurrent = FKeys.isEmpty() ? -1 : std::min(row, int(FKeys.size()) - 1);
        FBof = FEof = FKeys.isEmpty();
        announce(&Table::rowRemoved);
        emit cursorChanged();
    }
}

// Deletes in the store first and changes the list only afterwards. The optional commit runs
// between the two, so if it throws, the row is still listed and an edit of it still open. A
// pending insert is merely cancelled, without calling commit.
void Table::deleteCurrent(const std::function<void()>& commit) {
    requireWritable("delete");
    if (FState == State::Insert) {
        cancel();
        return;
    }
    if (FCurrent < 0)
        throw DataError(QCoreApplication::translate("Table", "Table \"%1\" has no row to delete").arg(FName));

    const int row = FCurrent;
    const RowKey key = FKeys.at(row);
    refuseIfDeleted(row, "deleted");
    // Also keeps the row readable while the grids let go of it. An edit under
    // way goes only once the row is gone.
    const RowValues asRead = storedRow(row);
    store().deleteRowAsRead(key, asRead);
    if (commit) commit();
    emit rowWritten({RowWrite::Kind::Delete, key, asRead, emptyRow(), QVector<bool>(FFields.size(), true)});
    // Done while the row is still in the list, because cancel() reports a change of the current
    // row.
    if (FState == State::Edit) cancel();
    announce(&Table::rowAboutToBeRemoved, row);
    FKeys.removeAt(row);
    FRows.forget(key);
    announce(&Table::rowRemoved);
    // With 256 keys loaded and row 255 deleted, the cursor goes to 254; if another batch then
    // arrives, it moves on to 255, the row that followed.
    FCurrent = FKeys.isEmpty() ? -1 : std::min(row, int(FKeys.size()) - 1);
    FBof = FEof = FKeys.isEmpty();
    emit cursorChanged();
    // The row after it, when it was the last one read so far.
    if (row >= FKeys.size() && loadNextKeys()) setCursor(row, false, false);
}

// Deletes the rows with this value whether or not the table's own filter lists them, and returns
// how many keys it went through. FKeys is not updated, so the list needs a reload if it showed any
// of them.
int Table::deleteStoredRows(const QString& field, int32_t value) {
    requireWritable("delete");
    if (fieldIndex(field) < 0)
        throw DataError(QCoreApplication::translate("Table", "Table \"%1\" has no field \"%2\"").arg(FName, field));
    const RowFilter filter(FieldEquals{field, value});
    int deleted = 0;
    for (std::optional<RowKey> after;;) {
        const QVector<RowKey> batch = read([&] { return store().keys(filter, after, KeyBatch); });
        // Read before deleting, so that rowWritten can carry the old values.
        const QHash<RowKey, RowValues> rows = read([&] { return store().existingRows(batch); });
        for (RowKey key : batch) {
            store().deleteRow(key);
            emit rowWritten(
                {RowWrite::Kind::Delete, key, rows.value(key), emptyRow(), QVector<bool>(FFields.size(), true)});
        }
        deleted += batch.size();
        if (batch.size() < KeyBatch) return deleted;
        // Going on by key is unaffected by the rows just deleted. For 300 matches the batches are
        // 256 and 44, and the short one ends the loop.
        after = batch.last();
    }
}

void Table::refresh() {
    store();
    checkBrowseMode();
    reload(FCurrent < 0 ? std::nullopt : std::optional<RowKey>(FKeys.at(FCurrent)));
}

// Loads batches until the last key held reaches this one. The key itself may still be missing, so
// callers look for it afterwards.
void Table::loadKeysUntil(RowKey key) {
    while (!FAllKeysLoaded && (FKeys.isEmpty() || FKeys.last() < key)) loadNextKeys();
}

// Reads the list afresh with the cursor on keepKey or near it, and drops any edit without posting
// it; callers that want it kept call checkBrowseMode() first.
void Table::reload(std::optional<RowKey> keepKey) {
    // Read everything first, then swap it in between the reset signals.
    QVector<RowKey> keys = read([&] { return store().keys(FFilter, std::nullopt, KeyBatch); });
    bool allLoaded = keys.size() < KeyBatch;
    // Reads on until the wanted key is covered, so a cursor far down the list keeps its place.
    while (keepKey && !allLoaded && (keys.isEmpty() || keys.last() < *keepKey)) {
        const QVector<RowKey> batch = read([&] { return store().keys(FFilter, keys.last(), KeyBatch); });
        allLoaded = batch.size() < KeyBatch;
        keys += batch;
    }

    announce(&Table::aboutToReset);
    FKeys = std::move(keys);
    FAllKeysLoaded = allLoaded;
    FRows.clear();
    FBuffer.clear();
    FAsRead.clear();
    FChanged.clear();
    FState = State::Browse;
    if (FKeys.isEmpty()) {
        FCurrent = -1;
    } else if (keepKey) {
        const auto found = std::lower_bound(FKeys.cbegin(), FKeys.cend(), *keepKey);
        // When the key is gone, the next higher one is taken, or else the last: with keys 3, 7 and
        // 9, keeping 5 gives row 1 and keeping 12 gives row 2.
        FCurrent = found == FKeys.cend() ? int(FKeys.size()) - 1 : int(found - FKeys.cbegin());
    } else {
        FCurrent = 0;
    }
    FBof = FEof = FKeys.isEmpty();
    announce(&Table::reset);
    emit cursorChanged();
}

}  // namespace qel::data
