/*
 * Quiets the browser engine in two ways: flags in the environment for the log its processes write
 * themselves, and a message handler for what comes through Qt's logging. The handler drops what it
 * recognises by category or wording, and passes the rest to the handler that was there before, or
 * prints it when none is recorded.
 */
#include "viewer/startup/Diagnostics.h"

#include <QByteArray>
#include <QLoggingCategory>
#include <QString>

#include <cstdio>
#include <cstdlib>

namespace qel::viewer {

namespace {

// Messages the engine and the platform write without a category of their own.
const char* const EngineMessages[] = {
    "Sandboxing disabled by user",
    "WebEngineContext used before QtWebEngineCore::initialize()",
    "No suitable graphics backend found",
    "does not support propagateSizeHints()",
    "Release of profile requested but WebEnginePage still not deleted",
};

QtMessageHandler PreviousHandler = nullptr;

bool isEngineMessage(const QMessageLogContext& context, const QString& message) {
    // The category pointer may be null; the empty text used then matches neither prefix below.
    const QByteArray category(context.category ? context.category : "");
    if (category.startsWith("qt.webengine") || category.startsWith("js")) return true;
    for (const char* text : EngineMessages)
        if (message.contains(QLatin1String(text))) return true;
    return false;
}

void filterEngineMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // A fatal message passes even when it is the engine's, as it explains why the process ends.
    if (type != QtFatalMsg && isEngineMessage(context, message)) return;
    if (PreviousHandler) {
        PreviousHandler(type, context, message);
        return;
    }
    const QByteArray line = qFormatLogMessage(type, context, message).toLocal8Bit() + '\n';
    fwrite(line.constData(), 1, size_t(line.size()), stderr);
    if (type == QtFatalMsg) abort();
}

}  // namespace

void quietBrowserEngineUnlessAsked() {
    if (!qEnvironmentVariableIsEmpty(DiagnosticsVariable)) return;
    // The engine's own log, written by its processes straight to the error output.
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    // Appended, so that flags the user has set are kept; trimmed() drops the leading space when
    // there were none.
    flags += " --disable-logging --log-level=3";
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.trimmed());
    PreviousHandler = qInstallMessageHandler(filterEngineMessages);
}

}  // namespace qel::viewer
