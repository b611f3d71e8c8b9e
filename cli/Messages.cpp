/*
 * Writes prefixed message lines and a progress line that overwrites itself, all to standard error.
 * Printed messages go through print(), which wipes a progress line first; progressShown is the
 * state that ties the two together.
 */
#include "cli/Messages.h"

#include <unistd.h>

#include <cstdio>

namespace {

bool progressShown = false;

QByteArray line(const char* kind, const QByteArray& text) {
    return "qel: " + QByteArray(kind) + text + '\n';
}

void print(const char* kind, const QByteArray& text) {
    messages::clearProgress();
    std::fputs(line(kind, text).constData(), stderr);
    std::fflush(stderr);
}

}  // namespace

namespace messages {

void error(const char* text) {
    print("error: ", QByteArray(text));
}
void error(const QString& text) {
    print("error: ", text.toUtf8());
}
std::string errorLine(const QString& text) {
    return line("error: ", text.toUtf8()).toStdString();
}
void warning(const QString& text) {
    print("warning: ", text.toUtf8());
}
void note(const QString& text) {
    print("", text.toUtf8());
}

bool progressWanted(bool quiet) {
    return !quiet && isatty(STDERR_FILENO);
}

void showProgress(const QString& line) {
    // Back to the line's start, the new text, the rest of the old one erased.
    std::fprintf(stderr, "\r%s\033[K", line.toUtf8().constData());
    std::fflush(stderr);
    progressShown = true;
}

void clearProgress() {
    // Without this check each message would write the escape codes, even into a redirected log.
    if (!progressShown) return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    progressShown = false;
}

}  // namespace messages
