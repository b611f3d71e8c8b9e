#pragma once
// DataGrid: a grid over a TableModel. Its current row follows the table's
// cursor and moves it: moving in the grid (keys, mouse) moves the table; moving
// the table (navigator, code) moves the grid once control returns to the event
// loop, so that a loop over many rows does not repaint the grid for each.
//
// keyReleased is emitted for every key released while the grid or its cell
// editor has the focus (auto-repeat releases excepted), provided the key was
// also pressed there: the release of a key that closed a message box elsewhere
// is not the grid's. keyHeld() tells whether such a key is still down, so that
// a row change made by a key press can be left to the key's release.
//
// A cell too narrow for its text shows the whole text in its tool tip.

#include <QPalette>
#include <QSet>
#include <QTableView>

#include <optional>

namespace qel::data {
class TableModel;
}  // namespace qel::data

namespace qel::viewer {

class DataGrid : public QTableView {
    Q_OBJECT
public:
    explicit DataGrid(QWidget* parent = nullptr);

    void setDataSource(qel::data::TableModel* source);
    qel::data::TableModel* dataSource() const { return FSource; }
    bool keyHeld() const { return !FPressedKeys.isEmpty(); }
    // Hands what is typed in an open cell editor to the table (the editor stays
    // open), so that it counts as an edit before the window closes or refreshes.
    void commitOpenEditor();
    // Closes an open cell editor, dropping what was typed in it.
    void cancelOpenEditor();
    // The whole text of the cell at `position` (on the viewport) when the
    // cell shows only part of it; empty when it shows all of it.
    QString cutOffText(const QPoint& position) const;

signals:
    void keyReleased(int key, Qt::KeyboardModifiers modifiers);
    // Moving the table failed (e.g. posting an edited row); the window shows it.
    void error(const QString& message);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A cut-off cell's tool tip: its whole text, as plain text.
    bool viewportEvent(QEvent* event) override;

private:
    void scheduleFollowTable();
    void followTable();
    void onGridRowChanged(const QModelIndex& current, const QModelIndex& previous);
    void keyPressed(const QKeyEvent* event);
    void keyReleasedHere(const QKeyEvent* event);
    void forgetKeysIfFocusLeft();
    // The selection in full colour while the grid (or its cell editor) has the
    // focus, faded while another control has it.
    void showFocusInSelection();

    qel::data::TableModel* FSource = nullptr;
    bool FFollowPending = false;
    bool FFollowing = false;
    QSet<int> FPressedKeys;
    std::optional<QPalette> FFocusedPalette;
};

}  // namespace qel::viewer
