#include "viewer/ClipboardGuard.h"

#include "viewer/BrowserPane.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>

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

bool insidePane(const QObject* object) {
    for (; object; object = object->parent())
        if (qobject_cast<const BrowserPane*>(object)) return true;
    return false;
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

void ClipboardGuard::userCopies() {
    FAsked.start();
}

bool ClipboardGuard::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::Cut)) FAsked.start();
    }
    if ((type == QEvent::KeyPress || type == QEvent::MouseButtonPress || type == QEvent::TouchBegin) &&
        insidePane(watched))
        FPaneInput.start();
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
