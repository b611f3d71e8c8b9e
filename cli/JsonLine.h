#pragma once
// One JSON object as one line of output, for scripts (--json). Control
// characters are escaped, C1 ones too, so that a terminal shown the line takes
// no text from a bank as a command.

#include <QJsonObject>

#include <string>

namespace qel {

// The object, compact, with a newline.
std::string jsonLine(const QJsonObject& object);

}  // namespace qel
