/*
 * Presents a Table to Qt's grid views as a flat, editable model. The table's paired signals become
 * the begin and end calls Qt expects around a change of rows, and its other signals become repaint
 * requests. Cell reads pass from data through shownData to the table, which may go to the store;
 * an edit goes from setData to the table's cursor, through convertForField and into the edit
 * buffer. Row marks are repainted from zero timers, with a pending flag folding repeated requests
 * into one. Failures while painting are logged, while those of editing and fetching are emitted as
 * error.
 */
#include "viewer/dataset/TableModel.h"

#include "data/DataError.h"
#include "viewer/boundary/Guarded.h"
#include "viewer/boundary/PlainToolTip.h"

#include <QBrush>
#include <QCoreApplication>
#include <QDebug>
#include <QTimer>

using qel::viewer::guarded;
using qel::viewer::plainToolTip;

namespace qel::data {

// The table is used through a pointer without a null check, so it must outlive every call made on
// the model. Each "about to" signal has to arrive before the table alters its rows and its partner
// afterwards, because views may ask for rowCount on both sides.
TableModel::TableModel(Table& table, QObject* parent) : QAbstractTableModel(parent), FTable(&table) {
    connect(FTable, &Table::aboutToReset, this, [this] { beginResetModel(); });
    connect(FTable, &Table::reset, this, [this] {
        // A row number from before the reset means nothing afterwards; -1 makes updateMarks skip
        // the old row.
        FMarkedRow = -1;
        // Rows fetched from inside the reset's own announcement would reach the
        // listeners still handling it before the reset; they are fetched when
        // asked again.
        FAnnouncingReset = true;
        endResetModel();
        FAnnouncingReset = false;
    });
    connect(FTable, &Table::rowsAboutToBeAppended, this,
            [this](int first, int last) { beginInsertRows(QModelIndex(), first, last); });
    connect(FTable, &Table::rowsAppended, this, [this] { endInsertRows(); });
    connect(FTable, &Table::rowAboutToBeInserted, this, [this](int row) {
        // Rows from here on shift by one: a mark remembered at row 5 would be at row 6 after an
        // insertion at row 3. Forgetting it keeps updateMarks from addressing the wrong header.
        FMarkedRow = -1;
        beginInsertRows(QModelIndex(), row, row);
    });
    connect(FTable, &Table::rowInserted, this, [this] { endInsertRows(); });
    connect(FTable, &Table::rowAboutToBeRemoved, this, [this](int row) {
        FMarkedRow = -1;
        beginRemoveRows(QModelIndex(), row, row);
    });
    connect(FTable, &Table::rowRemoved, this, [this] { endRemoveRows(); });
    connect(FTable, &Table::rowChanged, this, [this](int row) {
        // Without this check a table with no columns, or a row outside the known ones, would give
        // dataChanged invalid indexes.
        if (row >= 0 && row < rowCount() && columnCount() > 0)
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
    connect(FTable, &Table::cursorChanged, this, &TableModel::onCursorChanged);
    connect(FTable, &Table::marksChanged, this, &TableModel::scheduleRowMarks);
}

QString TableModel::browseMark() {
    return QStringLiteral("\u25B6");
}
QString TableModel::editMark() {
    return QStringLiteral("I");
}
QString TableModel::insertMark() {
    return QStringLiteral("*");
}
QString TableModel::deletedMark() {
    return QStringLiteral("\u2715");
}
QString TableModel::changedMark() {
    return QStringLiteral("\u0394");
}
QString TableModel::deletedText() {
    return QStringLiteral("(deleted)");
}
QString TableModel::notReadText() {
    return QCoreApplication::translate("TableModel", "(not read)");
}

namespace {

// Only the NotRead text uses readError. A row without a mark gives a null string, so no tooltip
// appears.
QString markExplained(RowMark mark, const QString& readError) {
    switch (mark) {
        case RowMark::Deleted:
            return QCoreApplication::translate(
                "TableModel",
                "Deleted by another user after the list was read. Refresh shows the table as it is "
                "now.");
        case RowMark::Changed:
            return QCoreApplication::translate(
                "TableModel",
                "Changed by another user after it was first read: shown with its values as they are "
                "now. Refresh reads the whole table afresh.");
        case RowMark::NotRead:
            // The engine's error may quote what the database holds.
            return plainToolTip(
                QCoreApplication::translate("TableModel", "Could not be read (%1). The next action tries again.")
                    .arg(readError));
        case RowMark::None:
            break;
    }
    return QString();
}

}  // namespace

// Counts the rows known so far, not those in the store; views reach the rest through canFetchMore
// and fetchMore. A valid parent gives 0 because cells have no children.
int TableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : FTable->loadedRowCount();
}

int TableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : FTable->fields().size();
}

QVariant TableModel::data(const QModelIndex& index, int role) const {
    // An index of another model, or one beyond the present rows or columns, gets an empty value
    // before its numbers are used on the table.
    if (!index.isValid() || !checkIndex(index, CheckIndexOption::IndexIsValid)) return QVariant();
    QVariant shown;
    // Painting cannot stop for an error box: what cannot be read is marked in
    // the cell (shownData), and anything else leaves the cell empty.
    guarded([&] { shown = shownData(index, role); }, [](const QString& message) { qWarning().noquote() << message; });
    return shown;
}

QVariant TableModel::shownData(const QModelIndex& index, int role) const {
    const FieldKind kind = FTable->fields()[index.column()].kind;
    // Alignment depends on the field's kind alone, so it is answered before shownValue can cause a
    // read.
    if (role == Qt::TextAlignmentRole) {
        const bool number = kind == FieldKind::Integer || kind == FieldKind::Real;
        return QVariant::fromValue(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
    }
    // The remaining roles leave here for the same reason: asking for a font must not read a row.
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::ToolTipRole && role != Qt::ForegroundRole)
        return QVariant();

    RowMark mark = RowMark::None;
    const QVariant value = FTable->shownValue(index.row(), index.column(), mark);
    const bool noValues = mark == RowMark::Deleted || mark == RowMark::NotRead;
    if (role == Qt::ToolTipRole)
        return mark == RowMark::None ? QVariant() : markExplained(mark, FTable->lastReadError());
    if (role == Qt::ForegroundRole) return noValues ? QVariant(QBrush(Qt::gray)) : QVariant();
    if (noValues) {
        // The explanation stands once per row, in the first column; the other cells stay empty,
        // and an editor is given no text.
        if (role != Qt::DisplayRole || index.column() != 0) return QVariant();
        return mark == RowMark::Deleted ? deletedText() : notReadText();
    }
    // Contents of a blob are never shown: lower case stands for null, upper case for a stored
    // value.
    if (kind == FieldKind::Blob)
        return role == Qt::DisplayRole ? QVariant(value.isNull() ? QStringLiteral("(blob)") : QStringLiteral("(BLOB)"))
                                       : QVariant();
    // An editor gets the whole text, not the shortened one below. Null becomes an empty string,
    // which convertForField turns back into null.
    if (role == Qt::EditRole) return value.isNull() ? QString() : value.toString();
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        // Only the display role gets this far. With a limit of 100, a high surrogate at position
        // 99 would lose its other half, so 99 units are kept before the ellipsis.
        if (text.size() > DisplayedTextLength) {
            // Never half of a surrogate pair.
            const int length = DisplayedTextLength - (text[DisplayedTextLength - 1].isHighSurrogate() ? 1 : 0);
            return QString(text.left(length) + QChar(0x2026));
        }
    }
    return value;
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Vertical && role == Qt::ToolTipRole)
        return markExplained(FTable->rowMark(section), FTable->lastReadError());
    if (role != Qt::DisplayRole) return QVariant();
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < columnCount() ? QVariant(FTable->fields()[section].name) : QVariant();
    // On the current row the cursor or edit mark takes the place of a deleted or changed mark; the
    // tooltip above still explains that one.
    if (section != FTable->currentRow()) {
        switch (FTable->rowMark(section)) {
            case RowMark::Deleted:
                return deletedMark();
            case RowMark::Changed:
                return changedMark();
            default:
                return QString();
        }
    }
    switch (FTable->state()) {
        case Table::State::Edit:
            return editMark();
        case Table::State::Insert:
            return insertMark();
        default:
            return browseMark();
    }
}

Qt::ItemFlags TableModel::flags(const QModelIndex& index) const {
    if (!index.isValid() || !checkIndex(index, CheckIndexOption::IndexIsValid)) return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    // setData tests this same flag, so these conditions govern both what a view offers for editing
    // and what the model accepts.
    if (!FTable->isReadOnly() && FTable->fields()[index.column()].kind != FieldKind::Blob &&
        FTable->rowMark(index.row()) != RowMark::Deleted)
        flags |= Qt::ItemIsEditable;
    return flags;
}

// Turns typed text into a value of the field's kind, or throws DataError. For an integer field "
// 42 " gives 42, while "4x" or a number too large for 64 bits is refused. Reals are read with a
// decimal point whatever the locale, so "1,5" is refused. Blank input means null for every kind,
// text included.
QVariant TableModel::convertForField(int column, const QVariant& edited) const {
    const FieldInfo& field = FTable->fields()[column];
    const QString text = edited.toString().trimmed();
    if (text.isEmpty()) return QVariant();
    bool ok = true;
    QVariant converted;
    switch (field.kind) {
        case FieldKind::Integer:
            converted = text.toLongLong(&ok);
            break;
        case FieldKind::Real:
            converted = text.toDouble(&ok);
            break;
        case FieldKind::Boolean:
            ok = text == "0" || text == "1" || text.compare("true", Qt::CaseInsensitive) == 0 ||
                 text.compare("false", Qt::CaseInsensitive) == 0;
            converted = text == "1" || text.compare("true", Qt::CaseInsensitive) == 0;
            break;
        default:
            // Text keeps its outer spaces; trimming served only to detect blank input.
            converted = edited.toString();
            break;
    }
    if (!ok)
        throw DataError(QCoreApplication::translate("TableModel", "\"%1\" is not a valid value for field \"%2\"")
                            .arg(text, field.name));
    return converted;
}

bool TableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
    bool set = false;
    guarded(
        [&] {
            // Moving first posts a modified edit of another row, or drops an unmodified one, and
            // may throw.
            FTable->moveTo(index.row());
            // The table ignores moves while it announces a change; without this check the value
            // would go into whichever row is current.
            if (FTable->currentRow() != index.row()) return;
            // Conversion runs before setValue, so refused text leaves the field as it was, though
            // the cursor has already moved.
            FTable->setValue(index.column(), convertForField(index.column(), value));
            set = true;
        },
        [this](const QString& message) { emit error(message); });
    return set;
}

bool TableModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && !FAnnouncingReset && FTable->canLoadMore();
}

// The message is copied into the timer's function because that runs after this call has returned.
// With the model as its context, the timer does nothing once the model is destroyed.
void TableModel::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent)) return;
    // Views fetch while they lay themselves out: the error is told once
    // control is back in the event loop, and the table tries no more until a
    // read works again.
    guarded([this] { FTable->loadMore(); },
            [this](const QString& message) { QTimer::singleShot(0, this, [this, message] { emit error(message); }); });
}

void TableModel::onCursorChanged() {
    // A loop over many rows moves the cursor once per row: the marks are
    // repainted once, when control is back in the event loop.
    if (!FMarksPending) {
        FMarksPending = true;
        QTimer::singleShot(0, this, &TableModel::updateMarks);
    }
    // Listeners hear of each move at once; only the repainting waits.
    emit cursorChanged();
}

void TableModel::scheduleRowMarks() {
    // Reads happen while the grid paints: it hears of the marks afterwards.
    if (FRowMarksPending) return;
    FRowMarksPending = true;
    QTimer::singleShot(0, this, &TableModel::showRowMarks);
}

void TableModel::showRowMarks() {
    // Cleared before the signals, so marks found while views react to them can schedule another
    // pass.
    FRowMarksPending = false;
    if (rowCount() == 0 || columnCount() == 0) return;
    // marksChanged does not say which rows it concerns, so the whole known range is announced.
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    emit headerDataChanged(Qt::Vertical, 0, rowCount() - 1);
}

void TableModel::updateMarks() {
    FMarksPending = false;
    const int current = FTable->currentRow();
    // After moves from row 2 through 5 to 9 in one go, only headers 2 and 9 are repainted. The
    // current row is included even if it has not moved, since its state may have gone from Browse
    // to Edit. The range check covers -1 and rows that are gone by now.
    for (int row : {FMarkedRow, current})
        if (row >= 0 && row < rowCount()) emit headerDataChanged(Qt::Vertical, row, row);
    FMarkedRow = current;
}

}  // namespace qel::data
