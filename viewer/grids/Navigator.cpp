/*
 * A bar of buttons that act on the current row of a TableModel's table. Each click goes through
 * perform(), which runs the command under guarded() and then emits clicked() or, on failure,
 * error(). updateButtons() works out afresh which buttons are enabled from the table's state, and
 * runs after each command as well as when the cursor, the model or the bar's own enabled state
 * changes. The glyphs, navigatorKeys(), the enabled flags and NavigateButton have to share one
 * order, as the button's index is all that links them.
 */
#include "viewer/grids/Navigator.h"

#include "viewer/boundary/Guarded.h"
#include "viewer/dataset/TableModel.h"
#include "viewer/grids/NavigatorKeys.h"

#include <QEvent>
#include <QMessageBox>
#include <QToolButton>

namespace qel::viewer {

using namespace qel::data;
using qel::viewer::guarded;

namespace {

// In the order of NavigateButton; each button is named by its command in the
// menu (navigatorKeys). Edit is a pencil, not a triangle that reads as "up".
constexpr const char* Glyphs[Navigator::ButtonCount] = {
    "|\u25C0", "\u25C0", "\u25B6", "\u25B6|", "+", "\u2212", "\u270E", "\u2714", "\u2716", "\u21BB",
};

}  // namespace

Navigator::Navigator(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::TabFocus);
    for (int i = 0; i < ButtonCount; ++i) {
        auto* button = new QToolButton(this);
        QString command = navigatorKeys().at(i).text;
        // The dots of a menu command are dropped: "Delete..." would become "Delete".
        if (command.endsWith(QStringLiteral("..."))) command.chop(3);
        button->setText(QString::fromUtf8(Glyphs[i]));
        button->setToolTip(command);
        button->setAccessibleName(command);
        // A click leaves the focus where it was, for example in the grid.
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoRaise(false);
        const auto which = static_cast<NavigateButton>(i);
        connect(button, &QToolButton::clicked, this, [this, which] { perform(which); });
        FButtons[i] = button;
    }
    // Cancel is the default answer, so that Enter alone deletes nothing. perform() runs this after
    // checking FSource, and inside guarded(), so a failed deletion is reported like that of any
    // other command.
    FDelete = [this] {
        if (QMessageBox::question(window(), window()->windowTitle(), tr("Delete task?"),
                                  QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel) == QMessageBox::Ok)
            FSource->table().deleteCurrent();
    };
    updateButtons();
}

void Navigator::setDataSource(TableModel* source) {
    FSource = source;
    connect(source, &TableModel::cursorChanged, this, &Navigator::updateButtons);
    connect(source, &QAbstractItemModel::modelReset, this, &Navigator::updateButtons);
    updateButtons();
}

void Navigator::resizeEvent(QResizeEvent*) {
    // The buttons share the bar's width; the last one takes what is left over.
    const int w = width() / ButtonCount;
    for (int i = 0; i < ButtonCount; ++i)
        FButtons[i]->setGeometry(i * w, 0, i == ButtonCount - 1 ? width() - i * w : w, height());
}

void Navigator::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) updateButtons();
    QWidget::changeEvent(event);
}

// The table is looked at only when active, so a missing source turns every button off. bof and eof
// together mean there is no row to delete. With bof alone true and the row in Edit state, a
// writable table has First, Prior and Edit off and the others on.
void Navigator::updateButtons() {
    const bool active = FSource && FSource->table().isActive() && isEnabled();
    const Table* table = FSource ? &FSource->table() : nullptr;
    const bool editing = active && (table->state() == Table::State::Edit || table->state() == Table::State::Insert);
    const bool canModify = active && !table->isReadOnly();
    const bool bof = !active || table->bof();
    const bool eof = !active || table->eof();
    const bool enabled[ButtonCount] = {
        active && !bof,
        active && !bof,
        active && !eof,
        active && !eof,
        canModify,
        canModify && !(bof && eof),
        canModify && !editing,
        canModify && editing,
        canModify && editing,
        active,
    };
    for (int i = 0; i < ButtonCount; ++i) FButtons[i]->setEnabled(enabled[i]);
}

void Navigator::perform(NavigateButton which) {
    if (!FSource) return;
    // Asked before the table is touched: when the hook returns false, nothing is refreshed and no
    // signal is sent.
    if (which == NavigateButton::Refresh && FBeforeRefresh && !FBeforeRefresh()) return;
    Table& table = FSource->table();
    const bool done = guarded(
        [&] {
            switch (which) {
                case NavigateButton::First:
                    table.first();
                    break;
                case NavigateButton::Prior:
                    table.prior();
                    break;
                case NavigateButton::Next:
                    table.next();
                    break;
                case NavigateButton::Last:
                    table.last();
                    break;
                case NavigateButton::Insert:
                    table.insert();
                    break;
                case NavigateButton::Delete:
                    FDelete();
                    break;
                case NavigateButton::Edit:
                    table.edit();
                    break;
                case NavigateButton::Post:
                    table.post();
                    break;
                case NavigateButton::Cancel:
                    table.cancel();
                    break;
                case NavigateButton::Refresh:
                    table.refresh();
                    break;
            }
        },
        [this](const QString& message) {
            // A command that failed may still have changed the table's state, so the buttons are
            // brought up to date before the error is shown.
            updateButtons();
            emit error(message);
        });
    if (!done) return;
    updateButtons();
    // Sent last, so that listeners find the command done and the buttons already matching the
    // table.
    emit clicked(which);
}

}  // namespace qel::viewer
