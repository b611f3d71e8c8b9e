#pragma once
// The database named on the command line, opened the way the viewer opens it:
// the engine that recognises the file's content, the same tables and fields.

#include "Database.h"
#include "DatabaseEngine.h"
#include "TaskPages.h"

#include <QString>

#include <memory>
#include <string>

struct DatabaseFile {
    QString path;
    const DatabaseEngine* engine = nullptr;
    bool needsPassword = false;
};

// Throws DataError when the file is missing, unreadable or not a database.
DatabaseFile locateDatabase(const std::string& argument);

class QelDatabase {
public:
    // Opens the file and its tasks and answers tables; throws DataError.
    QelDatabase(const DatabaseFile& file, const QString& password);
    ~QelDatabase();

    Database& database() { return *FDatabase; }
    TaskPages& pages() { return *FPages; }

private:
    std::unique_ptr<Database> FDatabase;
    std::unique_ptr<RowStore> FTasks;
    std::unique_ptr<RowStore> FAnswers;
    std::unique_ptr<TaskPages> FPages;
};
