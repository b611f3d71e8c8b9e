#pragma once
// The database named on the command line, opened the way the viewer opens it:
// the engine that recognises the file's content, the same tables and fields.

#include "data/Database.h"
#include "data/DatabaseEngine.h"
#include "taskpages/OpenedBank.h"

#include <QString>

#include <memory>
#include <string>

namespace qel {

// A database file, or a server database named by a URI ("postgresql://...").
struct DatabaseFile {
    QString path;   // the location the engine opens
    QString shown;  // for messages: a URI without any password in it
    bool isFile = true;
    const qel::data::DatabaseEngine* engine = nullptr;
    bool needsPassword = false;
};

// Throws DataError when the file is missing, unreadable or not a database, or
// no engine serves the URI's scheme.
DatabaseFile locateDatabase(const std::string& argument);

// Opens the file and its tasks and answers tables; throws DataError.
class QelDatabase : public taskpages::OpenedBank {
public:
    QelDatabase(const DatabaseFile& file, const QString& password);
};

}  // namespace qel
