#pragma once
// The SQLite side of the server benchmarks: a copy of the generated database
// with the index on t_Answers.TaskID that qel import makes on the server.

#include <QString>

namespace bench {

// DIR/large-indexed.sqlite, made once from `source` and reused afterwards.
QString indexedCopy(const QString& source, const QString& scratch);

}  // namespace bench
