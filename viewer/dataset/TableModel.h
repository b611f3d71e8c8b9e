#pragma once
// TableModel: a Table as an item model for the grids (the window's data sources).
// Every field is a column in field order; the vertical header marks the current
// row (browse, edit or insert). Blob fields show "(BLOB)", or "(blob)" when
// null, and are not edited in place. A long text shows only its first
// DisplayedTextLength characters (laying out megabytes of text for one cell
// froze the window); editing gets the whole value. Cells are editable unless
// the table is read-only; an edited cell puts the row into Edit.
//
// A row deleted by others shows deletedText() in its first cell and
// deletedMark() in the vertical header; a row changed by others since it was
// first read shows its current values and changedMark(). A row that cannot be
// read now shows notReadText(); no model call throws, and errors of fetching
// and editing go to error().

#include "viewer/dataset/Table.h"

#include <QAbstractTableModel>

namespace qel::data {

class TableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int DisplayedTextLength = 300;

    explicit TableModel(Table& table, QObject* parent = nullptr);

    Table& table() const { return *FTable; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // The marks of the vertical header, also for tests.
    static QString browseMark();
    static QString editMark();
    static QString insertMark();
    static QString deletedMark();
    static QString changedMark();
    static QString deletedText();
    static QString notReadText();

signals:
    // The table's current row, end flags or state changed.
    void cursorChanged();
    // A data-layer error while the grid edited or fetched; the window shows it.
    void error(const QString& message);

private:
    void onCursorChanged();
    void updateMarks();
    void scheduleRowMarks();
    void showRowMarks();
    QVariant convertForField(int column, const QVariant& edited) const;
    QVariant shownData(const QModelIndex& index, int role) const;

    Table* FTable;
    int FMarkedRow = -1;
    bool FAnnouncingReset = false;
    bool FMarksPending = false;
    bool FRowMarksPending = false;
};

}  // namespace qel::data
