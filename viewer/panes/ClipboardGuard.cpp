#include "viewer/panes/ClipboardGuard.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QWidget>

namespace qel::viewer {

namespace {

// The engine lets a page copy for a few seconds after an input; a copy the
// user asked for reaches the clipboard well within a second.
constexpr qint64 PageMayCopyMs = 6000;
constexpr qint64 AskedCopyMs = 1500;

std::unique_ptr<QMimeData> copyOf(const QMimeData* data) {
    auto copy = std::make_unique<QMimeData>();
    if (data)
        for (const QString& format : data->formats()) copy->setData(format, data->data(format));
    return copy;
}

// A clipboard of this process alone (the headless platforms) cannot say who
// owns it: every change is this process's.
bool madeHere(const QClipboard& clipboard) {
    const QString platform = QGuiApplication::platformName();
    return clipboard.ownsClipboard() || platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

}  // namespace

ClipboardGuard& ClipboardGuard::instance() {
    static ClipboardGuard* guard = new ClipboardGuard;  // lives as long as the application
    return *guard;
}

ClipboardGuard::ClipboardGuard()
    : QObject(qApp),
      FKept(copyOf(QGuiApplication::clipboard()->mimeData())),
      FKeptSelection(copyOf(QGuiApplication::clipboard()->mimeData(QClipboard::Selection))) {
    qApp->installEventFilter(this);
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &ClipboardGuard::changed);
    connect(QGuiApplication::clipboard(), &QClipboard::selectionChanged, this, &ClipboardGuard::selectionChanged);
}

void ClipboardGuard::watch(QWidget* pane, std::function<QString()> selection) {
    FPanes.insert(pane, Pane{std::move(selection), {}, {}, false});
    connect(pane, &QObject::destroyed, this, [this](QObject* gone) { FPanes.remove(gone); });
}

// By the widgets Qt delivers to, never by the receivers of the events (some
// are the engine's own items, which are not to be cast).
ClipboardGuard::Pane* ClipboardGuard::paneOf(const QWidget* widget) {
    for (; widget; widget = widget->parentWidget()) {
        const auto pane = FPanes.find(widget);
        if (pane != FPanes.end()) return &*pane;
    }
    return nullptr;
}

QString ClipboardGuard::selectionAtMenu(const QWidget* pane) const {
    const auto found = FPanes.constFind(pane);
    if (found == FPanes.constEnd()) return {};
    return found->menuTaken ? found->atMenu : found->selection();
}

void ClipboardGuard::userCopies(const QString& text) {
    // Written here and now: no time is opened in which a page may copy too.
    FOwnWrite = true;
    QGuiApplication::clipboard()->setText(text);
    FOwnWrite = false;
}

bool ClipboardGuard::eventFilter(QObject*, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        Pane* pane = paneOf(QApplication::focusWidget());
        if (pane) FPaneInput.start();
        if (pane && key->key() == Qt::Key_Control && !pane->controlTaken) {
            pane->atControl = pane->selection();
            pane->controlTaken = true;
        }
        if (pane && (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::Cut))) {
            // Taken here, never passed to the page.
            userCopies(pane->controlTaken ? pane->atControl : pane->selection());
            return true;
        }
        if (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::Cut)) FAsked.start();
    } else if (type == QEvent::KeyRelease) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Control)
            for (Pane& pane : FPanes) pane.controlTaken = false;
    } else if (type == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (Pane* pane = paneOf(QApplication::widgetAt(mouse->globalPosition().toPoint()))) {
            FPaneInput.start();
            if (mouse->button() == Qt::RightButton) {
                pane->atMenu = pane->selection();
                pane->menuTaken = true;
            }
        }
    } else if (type == QEvent::TouchBegin) {
        if (paneOf(QApplication::focusWidget())) FPaneInput.start();
    }
    return false;
}

void ClipboardGuard::changed() {
    if (FRestoring) return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    const bool byPage = !FOwnWrite && madeHere(*clipboard) && FPaneInput.isValid() &&
                        FPaneInput.elapsed() < PageMayCopyMs && !(FAsked.isValid() && FAsked.elapsed() < AskedCopyMs);
    if (!byPage) {
        FKept = copyOf(clipboard->mimeData());
        return;
    }
    FRestoring = true;
    clipboard->setMimeData(copyOf(FKept.get()).release());
    FRestoring = false;
}

void ClipboardGuard::selectionChanged() {
    if (FRestoring) return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!(clipboard->ownsSelection() && paneOf(QApplication::focusWidget()))) {
        FKeptSelection = copyOf(clipboard->mimeData(QClipboard::Selection));
        return;
    }
    FRestoring = true;
    clipboard->setMimeData(copyOf(FKeptSelection.get()).release(), QClipboard::Selection);
    FRestoring = false;
}

}  // namespace qel::viewer
