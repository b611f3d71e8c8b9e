/*
 * Resolves the database argument and opens it. locateDatabase makes a file name absolute, leaves a
 * URI as it is and picks the engine; the QelDatabase constructor opens the path through that
 * engine, so its DatabaseFile must come from locateDatabase.
 */
#include "cli/QelDatabase.h"
#include "data/Location.h"
#include "data/engines/DatabaseOpener.h"

#include <QDir>

using namespace qel::taskpages;

namespace qel {

using namespace qel::data;

DatabaseFile locateDatabase(const std::string& argument) {
    DatabaseFile file;
    const QString location = QString::fromLocal8Bit(argument.c_str());
    file.isFile = !isUriLocation(location);
    file.path = file.isFile ? QDir::current().absoluteFilePath(location) : location;
    file.shown = displayLocation(file.path);
    file.engine = &engineForLocation(file.path);
    file.needsPassword = file.engine->needsPassword(file.path);
    return file;
}

QelDatabase::QelDatabase(const DatabaseFile& file, const QString& password)
    : OpenedBank(file.engine->open(file.path, password)) {}

}  // namespace qel
