/*
 * Lays out the canvas by stretching the form's fixed rectangles by however much the canvas exceeds
 * the base size. The constructor makes the splitters, the controls are then created inside them,
 * and setParts() puts them in order and starts following the canvas. From then on a resize reaches
 * place() through the event filter. Saved splitter positions wait in FPendingState until place()
 * finds the canvas at the size they belong to.
 */
#include "viewer/chrome/WindowLayout.h"

#include <QDataStream>
#include <QEvent>
#include <QIODevice>
#include <QSplitter>
#include <QWidget>

#include <algorithm>

namespace qel::viewer {

namespace {

// The form's geometry of what the layout moves.
constexpr QRect Panels(0, 24, 849, 513);  // both grids and both panes
constexpr int Gap = 7;                    // between the sides, between grids and panes
constexpr int LeftWidth = 361;
constexpr int GridHeight = 153;
constexpr int PaneHeight = 353;
constexpr int AnswersPaneShortfall = 5;  // the answers pane is narrower than its grid
constexpr QRect NoticeBand(0, 1, 849, 22);
constexpr QRect ReadOnlyHint(0, 552, 240, 25);
constexpr QRect NavigatorPlace(248, 552, 240, 25);
constexpr QRect FindBarPlace(496, 548, 353, 32);
// Has to change whenever saveState() writes other fields or another order, so that applyState()
// drops older values instead of misreading them.
constexpr quint32 StateVersion = 1;

QSplitter* splitter(Qt::Orientation orientation, QWidget* parent) {
    auto* result = new QSplitter(orientation, parent);
    result->setHandleWidth(Gap);
    // Dragging a divider cannot shrink a grid or pane to nothing.
    result->setChildrenCollapsible(false);
    return result;
}

}  // namespace

WindowLayout::WindowLayout(QWidget* canvas) : QObject(canvas), FCanvas(canvas) {
    FSides = splitter(Qt::Horizontal, canvas);
    FSides->setObjectName(QStringLiteral("SidesSplitter"));
    FSides->setAccessibleName(tr("Divider between the tasks and the answers"));
    for (int side = 0; side < 2; ++side) {
        FColumns[side] = splitter(Qt::Vertical, FSides);
        FColumns[side]->setObjectName(side == 0 ? QStringLiteral("LeftSplitter") : QStringLiteral("RightSplitter"));
        FColumns[side]->setAccessibleName(side == 0 ? tr("Divider between the tasks and the question page")
                                                    : tr("Divider between the answers grid and page"));
        FSides->addWidget(FColumns[side]);
    }
    // The answers pane keeps its few pixels of margin on the right.
    FAnswersHolder = new QWidget(FColumns[1]);
    FAnswersHolder->installEventFilter(this);
}

QWidget* WindowLayout::leftParent() const {
    return FColumns[0];
}

QWidget* WindowLayout::rightParent() const {
    return FColumns[1];
}

void WindowLayout::setParts(const WindowLayoutParts& parts) {
    FParts = parts;
    // The order matters: index 0 is the grid and index 1 the pane, as the sizes below assume.
    // addWidget() moves a widget already in the splitter to the end, so the order in which the
    // parts were created has no effect.
    FColumns[0]->addWidget(parts.tasks);
    FColumns[0]->addWidget(parts.question);
    FColumns[1]->addWidget(parts.answersGrid);
    FColumns[1]->addWidget(FAnswersHolder);
    // The grids' and the panes' halves are one divider.
    connect(FColumns[0], &QSplitter::splitterMoved, FColumns[1],
            [this] { FColumns[1]->setSizes(FColumns[0]->sizes()); });
    // setSizes() does not emit splitterMoved, so the two connections do not call each other
    // endlessly.
    connect(FColumns[1], &QSplitter::splitterMoved, FColumns[0],
            [this] { FColumns[0]->setSizes(FColumns[1]->sizes()); });

    FSides->setGeometry(Panels);
    // The right side gets 849 - 361 - 7 = 481 pixels. In height, 153 + 7 + 353 fills the 513 of
    // Panels.
    FSides->setSizes({LeftWidth, Panels.width() - LeftWidth - Gap});
    for (QSplitter* column : FColumns) column->setSizes({GridHeight, PaneHeight});
    FCanvas->installEventFilter(this);
    place();
}

// Each dimension is raised to the form's separately: 860 x 590 becomes 860 x 601.
void WindowLayout::setBaseSize(const QSize& size) {
    const QSize base = size.expandedTo(FormSize);
    if (base == FBase) return;
    FBase = base;
    place();
}

void WindowLayout::setFindBar(QWidget* findBar) {
    FFindBar = findBar;
    place();
}

QRect WindowLayout::noticeBand() const {
    // On a canvas 1000 wide with a base of 854 the band grows by 146, to 995.
    return NoticeBand.adjusted(0, 0, std::max(0, FCanvas->width() - FBase.width()), 0);
}

bool WindowLayout::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize) {
        if (watched == FCanvas && FParts.tasks) place();
        if (watched == FAnswersHolder) placeAnswersPane();
    }
    return QObject::eventFilter(watched, event);
}

// With a base of 854 x 601, a canvas of 1054 x 701 gives dx 200 and dy 100: the panels grow to
// 1049 x 613, the find bar moves by both, the hint and navigator only down.
void WindowLayout::place() {
    const int dx = std::max(0, FCanvas->width() - FBase.width());
    const int dy = std::max(0, FCanvas->height() - FBase.height());
    FSides->setGeometry(Panels.adjusted(0, 0, dx, dy));
    if (FParts.readOnlyHint) FParts.readOnlyHint->setGeometry(ReadOnlyHint.translated(0, dy));
    if (FParts.navigator) FParts.navigator->setGeometry(NavigatorPlace.translated(0, dy));
    if (FFindBar) FFindBar->setGeometry(FindBarPlace.translated(dx, dy));
    // Comes after the splitter has its new geometry, because the saved sizes are meant for that
    // room.
    if (!FPendingState.isEmpty() && applyState(FPendingState)) FPendingState.clear();
    // A hidden holder hears of its size only once shown.
    placeAnswersPane();
    emit placed();
}

void WindowLayout::placeAnswersPane() {
    if (!FParts.answers) return;
    // The holder has no layout, so the pane is sized by hand: a holder 481 wide gives a pane of
    // 476.
    FParts.answers->setGeometry(FAnswersHolder->rect().adjusted(0, 0, -AnswersPaneShortfall, 0));
}

QByteArray WindowLayout::saveState() const {
    QByteArray state;
    QDataStream out(&state, QIODevice::WriteOnly);
    // One column is enough, as both share their sizes. applyState() must read the same fields in
    // this order.
    out << StateVersion << FCanvas->size() << FSides->sizes() << FColumns[0]->sizes();
    return state;
}

void WindowLayout::restoreState(const QByteArray& state) {
    if (!applyState(state)) FPendingState = state;
}

// True means the state is finished with, whether applied or dropped; false means it should wait
// for another canvas size.
bool WindowLayout::applyState(const QByteArray& state) {
    QDataStream in(state);
    quint32 version = 0;
    QSize canvas;
    QList<int> sides, column;
    in >> version >> canvas >> sides >> column;
    // A damaged or foreign value is dropped, as is one made at another size.
    if (in.status() != QDataStream::Ok || version != StateVersion || sides.size() != 2 || column.size() != 2)
        return true;
    if (canvas != FCanvas->size()) return false;
    FSides->setSizes(sides);
    for (QSplitter* splitter : FColumns) splitter->setSizes(column);
    placeAnswersPane();
    return true;
}

}  // namespace qel::viewer
