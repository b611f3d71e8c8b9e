#include "cli/Messages.h"

#include "cli/TerminalText.h"

#include <unistd.h>

#include <cstdio>

namespace qel {

namespace {

bool progressShown = false;

// A message may quote what came from outside (a name, an Id, an engine's
// error): it is made terminalSafe whole.
std::string line(const char* kind, const std::string& text) {
    return "qel: " + std::string(kind) + terminalSafe(text) + '\n';
}

void print(const char* kind, const std::string& text) {
    messages::clearProgress();
    std::fputs(line(kind, text).c_str(), stderr);
    std::fflush(stderr);
}

}  // namespace

namespace messages {

void error(const char* text) {
    print("error: ", text);
}
void error(const QString& text) {
    print("error: ", text.toStdString());
}
std::string errorLine(const QString& text) {
    return line("error: ", text.toStdString());
}
void warning(const QString& text) {
    print("warning: ", text.toStdString());
}
void note(const QString& text) {
    print("", text.toStdString());
}

void serverNotice(const QString& text) {
    std::fputs(line("server notice: ", text.toStdString()).c_str(), stderr);
}

void reportLine(const QString& text) {
    clearProgress();
    std::fputs((terminalSafe(text) + '\n').c_str(), stdout);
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

}  // namespace qel
