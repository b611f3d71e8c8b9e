#pragma once
// A new, empty bank: the tasks and answers tables with the fields the viewer
// and the banks it reads have (t_Tasks: Id, Caption, HtmlContCmpr,
// HtmlImgCont, Score; t_Answers: Id, TaskID, Caption, HtmlContCmpr, IsRight),
// the Id as primary key and an index on TaskID.

#include <QString>

namespace qel {

// `location`: a new SQLite file, or a PostgreSQL URI of a database without
// those tables (or with them empty). Throws DataError naming what is wrong;
// the destination is then as it was.
void createBank(const QString& location, const QString& password);

}  // namespace qel
