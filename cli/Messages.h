#pragma once
// What qel says on standard error: errors, warnings, notes and the progress
// line. A message first clears a progress line that is showing, so that the
// two never mix. Called from the main thread only.

#include <QString>

#include <string>

namespace qel {

namespace messages {

void error(const char* text);
void error(const QString& text);
// The line error() writes, for a caller that prints it later.
std::string errorLine(const QString& text);
void warning(const QString& text);
void note(const QString& text);

// A database server's notice, on any thread: "qel: server notice: " and its
// text made terminalSafe, in one write.
void serverNotice(const QString& text);

// A line of a subcommand's report on standard output, made terminalSafe.
void reportLine(const QString& text);

// Progress lines go to standard error only when it is a terminal, and not when
// silenced.
bool progressWanted(bool quiet);
void showProgress(const QString& line);
void clearProgress();

}  // namespace messages

}  // namespace qel
