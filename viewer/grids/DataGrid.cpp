/*
 * Keeps the grid's current row and the table's cursor together, and tracks which keys were pressed
 * in the grid. A row change in the grid moves the table at once; a cursor change in the table is
 * followed later, in one step, from the event loop. FFollowing keeps that step from being taken
 * for a move by the user. The delegate passes each cell editor's events through eventFilter(), so
 * that key tracking and the selection's colours treat grid and editor as one.
 */
#include "viewer/grids/DataGrid.h"

#include "viewer/boundary/Guarded.h"
#include "viewer/dataset/TableModel.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>

namespace qel::viewer {

using namespace qel::data;
using qel::viewer::guarded;

namespace {

// Hands every cell editor to the grid's event filter, so that key releases in
// the editor count as key releases in the grid.
class GridDelegate : public QStyledItemDelegate {
public:
    // The grid is made the parent because setItemDelegate() does not take ownership.
    explicit GridDelegate(DataGrid* grid) : QStyledItemDelegate(grid), FGrid(grid) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (editor) editor->installEventFilter(FGrid);
        return editor;
    }

private:
    DataGrid* FGrid;
};

}  // namespace

DataGrid::DataGrid(QWidget* parent) : QTableView(parent) {
    setItemDelegate(new GridDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    // Tab moves between the window's controls, as in the other controls.
    setTabKeyNavigation(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(18);
    verticalHeader()->setMinimumWidth(14);
    verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->setHighlightSections(false);
    // Called here while the palette is still unfaded, because the first call stores it as the one
    // to return to.
    showFocusInSelection();
}

void DataGrid::setDataSource(TableModel* source) {
    FSource = source;
    setModel(source);
    // Has to come after setModel(), which gives the view a new selection model.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, &DataGrid::onGridRowChanged);
    connect(source, &TableModel::cursorChanged, this, &DataGrid::scheduleFollowTable);
    connect(source, &QAbstractItemModel::modelReset, this, &DataGrid::scheduleFollowTable);
    scheduleFollowTable();
}

// Many cursor changes make one update: a loop over 1000 rows sets the flag at its first step, the
// other 999 return at once, and followTable() runs once when the loop is over.
void DataGrid::scheduleFollowTable() {
    if (FFollowPending) return;
    FFollowPending = true;
    QTimer::singleShot(0, this, &DataGrid::followTable);
}

void DataGrid::followTable() {
    // Cleared before anything else, so that an early return below does not block later updates.
    FFollowPending = false;
    if (!FSource) return;
    const int row = FSource->table().currentRow();
    // There may be no current row, or one the model does not have; the grid then stays where it
    // is.
    if (row < 0 || row >= FSource->rowCount()) return;
    const QModelIndex current = currentIndex();
    if (current.isValid() && current.row() == row) return;
    FFollowing = true;
    // The column is kept, so that moving the table does not move the user sideways.
    const int column = current.isValid() ? current.column() : 0;
    setCurrentIndex(FSource->index(row, column));
    scrollTo(currentIndex());
    FFollowing = false;
}

// Handles moves made in the grid; those made by followTable() are left out, as the table is
// already there. If the user goes to row 5 and the table stays on row 2, the rows differ
// afterwards and the scheduled update takes the grid back to row 2.
void DataGrid::onGridRowChanged(const QModelIndex& current, const QModelIndex&) {
    if (FFollowing || !FSource || !current.isValid()) return;
    guarded([&] { FSource->table().moveTo(current.row()); }, [this](const QString& message) { emit error(message); });
    // The table may have refused the move, or renumbered its rows.
    if (FSource->table().currentRow() != current.row()) scheduleFollowTable();
}

void DataGrid::commitOpenEditor() {
    if (state() != QAbstractItemView::EditingState) return;
    // For a cell being edited, indexWidget() gives its editor.
    if (QWidget* editor = indexWidget(currentIndex())) commitData(editor);
}

void DataGrid::cancelOpenEditor() {
    if (state() != QAbstractItemView::EditingState) return;
    if (QWidget* editor = indexWidget(currentIndex())) closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}

// A text with a line break counts as cut off whatever its width. Otherwise the width decides: in a
// cell 100 pixels wide with a style margin of 2, the room is 100 - 2 * 3 = 94, so a text of 95 is
// cut off.
QString DataGrid::cutOffText(const QPoint& position) const {
    const QModelIndex index = indexAt(position);
    if (!index.isValid()) return QString();
    const QString text = index.data(Qt::DisplayRole).toString();
    if (text.isEmpty()) return QString();
    // The cell's text margins, as the item delegate draws them.
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    const int room = visualRect(index).width() - 2 * margin;
    const bool cut = text.contains(QLatin1Char('\n')) || fontMetrics().horizontalAdvance(text) > room;
    return cut ? text : QString();
}

bool DataGrid::viewportEvent(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QTableView::viewportEvent(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = indexAt(help->pos());
    // A row's own explanation (deleted, not read) goes first.
    if (!index.isValid() || index.data(Qt::ToolTipRole).isValid()) return QTableView::viewportEvent(event);
    const QString text = cutOffText(help->pos());
    if (text.isEmpty()) {
        // The tip of a cell visited before would otherwise stay up over a cell that needs none.
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    // Plain text: a caption's markup is shown, not obeyed.
    constexpr int MostShown = 2000;
    const QString shown = text.size() > MostShown ? text.left(MostShown) + QChar(0x2026) : text;
    // Given the cell's rectangle, the tip goes away when the mouse leaves the cell.
    QToolTip::showText(help->globalPos(), Qt::convertFromPlainText(shown, Qt::WhiteSpaceNormal), viewport(),
                       visualRect(index));
    return true;
}

void DataGrid::keyPressed(const QKeyEvent* event) {
    FPressedKeys.insert(event->key());
}

void DataGrid::keyReleasedHere(const QKeyEvent* event) {
    // The auto-repeat test has to come first: remove() would otherwise forget a key that is still
    // down. The key is out of the set before the signal, so keyHeld() no longer counts it when
    // listeners ask.
    if (event->isAutoRepeat() || !FPressedKeys.remove(event->key())) return;
    emit keyReleased(event->key(), event->modifiers());
}

void DataGrid::keyPressEvent(QKeyEvent* event) {
    // Recorded first: the press may move the row, and whoever hears of that
    // asks keyHeld().
    keyPressed(event);
    QTableView::keyPressEvent(event);
}

void DataGrid::keyReleaseEvent(QKeyEvent* event) {
    QTableView::keyReleaseEvent(event);
    keyReleasedHere(event);
}

void DataGrid::focusInEvent(QFocusEvent* event) {
    QTableView::focusInEvent(event);
    showFocusInSelection();
}

void DataGrid::focusOutEvent(QFocusEvent* event) {
    QTableView::focusOutEvent(event);
    forgetKeysIfFocusLeft();
    showFocusInSelection();
}

// Each call starts from the stored palette, so fading never builds up. The faded colour is two
// parts background and one part highlight: white and (0, 120, 215) give (170, 210, 241).
// Highlighted text then takes the normal text colour, to be readable on the paler ground.
void DataGrid::showFocusInSelection() {
    const QWidget* focus = QApplication::focusWidget();
    const bool focused = focus && (focus == this || isAncestorOf(focus));
    if (!FFocusedPalette) FFocusedPalette = palette();
    QPalette shown = *FFocusedPalette;
    if (!focused) {
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            const QColor base = shown.color(group, QPalette::Base);
            const QColor mark = shown.color(group, QPalette::Highlight);
            shown.setColor(group, QPalette::Highlight,
                           QColor((2 * base.red() + mark.red()) / 3, (2 * base.green() + mark.green()) / 3,
                                  (2 * base.blue() + mark.blue()) / 3));
            shown.setColor(group, QPalette::HighlightedText, shown.color(group, QPalette::Text));
        }
    }
    setPalette(shown);
}

void DataGrid::forgetKeysIfFocusLeft() {
    // Keys pressed before the focus went elsewhere (a message box, another
    // control) are released there, not here. The grid's own cell editor counts
    // as the grid.
    const QWidget* focus = QApplication::focusWidget();
    if (focus && (focus == this || isAncestorOf(focus))) return;
    FPressedKeys.clear();
}

bool DataGrid::eventFilter(QObject* watched, QEvent* event) {
    if (watched != this) {
        switch (event->type()) {
            case QEvent::KeyPress:
                // Only noted here; the press goes on to the editor.
                keyPressed(static_cast<QKeyEvent*>(event));
                break;
            case QEvent::KeyRelease:
                keyReleasedHere(static_cast<QKeyEvent*>(event));
                // Taken here so that it does not reach the grid a second time.
                return true;
            case QEvent::FocusOut:
                forgetKeysIfFocusLeft();
                showFocusInSelection();
                break;
            default:
                break;
        }
    }
    return QTableView::eventFilter(watched, event);
}

}  // namespace qel::viewer
