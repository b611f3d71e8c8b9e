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

ClipboardGuard::ClipboardGuard() : QObject(qApp), FKept(copyOf(QGuiApplication::clipboard()->mimeData())) {
    qApp->installEventFilter(this);
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &ClipboardGuard::changed);
}

void ClipboardGuard::watch(QWidget* pane) {
    FPanes.insert(pane);
    connect(pane, &QObject::destroyed, this, [this](QObject* gone) { FPanes.remove(gone); });
}

// By the widgets Qt delivers to, never by the receivers of the events (some
// are the engine's own items, which are not to be cast).
bool ClipboardGuard::insidePane(const QWidget* widget) const {
    for (; widget; widget = widget->parentWidget())
        if (FPanes.contains(widget)) return true;
    return false;
}

void ClipboardGuard::userCopies() {
    FAsked.start();
}

bool ClipboardGuard::eventFilter(QObject*, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::Cut)) FAsked.start();
        if (insidePane(QApplication::focusWidget())) FPaneInput.start();
    } else if (type == QEvent::MouseButtonPress) {
        const QPoint at = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        if (insidePane(QApplication::widgetAt(at))) FPaneInput.start();
    } else if (type == QEvent::TouchBegin) {
        if (insidePane(QApplication::focusWidget())) FPaneInput.start();
    }
    return false;
}

void ClipboardGuard::changed() {
    if (FRestoring) return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    const bool byPage = madeHere(*clipboard) && FPaneInput.isValid() && FPaneInput.elapsed() < PageMayCopyMs &&
                        !(FAsked.isValid() && FAsked.elapsed() < AskedCopyMs);
    if (!byPage) {
        FKept = copyOf(clipboard->mimeData());
        return;
    }
    FRestoring = true;
    clipboard->setMimeData(copyOf(FKept.get()).release());
    FRestoring = false;
}

}  // namespace qel::viewer
