/*
 * Gives tests two ways into a database: through the engine chosen for its location, or through a
 * separate Qt SQLite connection that exists while a callback runs.
 */
#include "tests/support/DataTestSupport.h"

#include "data/DatabaseEngine.h"
#include "data/engines/DatabaseOpener.h"

#include <QAtomicInt>

#include <stdexcept>

namespace qeltest {

std::unique_ptr<qel::data::Database> openDatabase(const QString& location) {
    return qel::data::engineForLocation(location).open(location, QString());
}

void withConnection(const QString& file, const std::function<void(QSqlDatabase)>& work) {
    static QAtomicInt counter;
    const QString name = QStringLiteral("test-connection-%1").arg(counter.fetchAndAddRelaxed(1));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        if (!db.open()) {
            // Qt wants no QSqlDatabase handle left when a connection is removed, so it is emptied
            // here; otherwise the inner block ends its life.
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            throw std::runtime_error("cannot open " + file.toStdString());
        }
        work(db);
    }
    QSqlDatabase::removeDatabase(name);
}

}  // namespace qeltest
