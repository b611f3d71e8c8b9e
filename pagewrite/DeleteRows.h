#pragma once
// Removing a task or an answer by its Id, all or nothing. A task that still
// has answers is removed only together with them, so that no answer is left
// without its task.

#include "data/Database.h"

#include <cstdint>

namespace qel {

// Deletes the task with this Id, and its answers when `withAnswers`; returns
// how many answers went with it. Throws DataError (no such task, several rows
// with the Id, answers left and not `withAnswers`, a read-only database); the
// database is then as it was.
int deleteTask(qel::data::Database& database, int32_t id, bool withAnswers);

// Deletes the answer with this Id. Throws DataError as deleteTask.
void deleteAnswer(qel::data::Database& database, int32_t id);

}  // namespace qel
