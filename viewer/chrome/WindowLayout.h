#pragma once
// WindowLayout: where the window's controls sit on its canvas. Up to the base
// size, every control has the form's geometry: the form's size (854 x 601), or
// the larger area a window of the form's outer size has inside a thinner frame
// than the usual. A larger canvas is
// shared out: the grids and the panes grow (the panes taking most of the
// height, as they have most of it), the row of the navigator and the find bar
// follows the bottom edge, the band above the grids the width. Two splitters
// the user can drag divide the room: one between the two sides, and one
// between the grids and the panes, whose two halves move together. The canvas
// is never smaller than the form (the window scrolls it instead).

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>

class QSplitter;
class QWidget;

namespace qel::viewer {

// Guarded: the window deletes its controls before their containers.
struct WindowLayoutParts {
    QPointer<QWidget> tasks;     // the tasks grid, top left
    QPointer<QWidget> question;  // the question pane, bottom left
    QPointer<QWidget> answersGrid;
    QPointer<QWidget> answers;  // the answers pane, bottom right
    QPointer<QWidget> readOnlyHint;
    QPointer<QWidget> navigator;
};

class WindowLayout : public QObject {
    Q_OBJECT
public:
    static constexpr QSize FormSize{854, 601};

    // The splitters first: the parts are made in their places (a browser
    // pane moved to another parent after it was made shows nothing), then given.
    explicit WindowLayout(QWidget* canvas);
    QWidget* leftParent() const;
    QWidget* rightParent() const;
    QWidget* answersParent() const { return FAnswersHolder; }
    void setParts(const WindowLayoutParts& parts);

    // At least the form's size.
    void setBaseSize(const QSize& size);
    QSize baseSize() const { return FBase; }
    // Placed at the form's place, and kept at the bottom right.
    void setFindBar(QWidget* findBar);
    // The band above the grids for the notes, as wide as the grids.
    QRect noticeBand() const;

    QSplitter* sides() const { return FSides; }
    QSplitter* leftColumn() const { return FColumns[0]; }
    QSplitter* rightColumn() const { return FColumns[1]; }

    // The splitters' positions with the canvas size they were made at; given
    // back, they are put back once the canvas has that size again (a window
    // whose remembered size is set before it is shown).
    QByteArray saveState() const;
    void restoreState(const QByteArray& state);

signals:
    // The canvas was laid out again (the band above the grids moved).
    void placed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
    void placeAnswersPane();
    bool applyState(const QByteArray& state);

    QWidget* FCanvas;
    WindowLayoutParts FParts;
    QPointer<QWidget> FFindBar;
    QWidget* FAnswersHolder;
    QSplitter* FSides;
    QSplitter* FColumns[2];
    QByteArray FPendingState;
    QSize FBase = FormSize;
};

}  // namespace qel::viewer
