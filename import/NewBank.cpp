/*
 * Makes a bank without rows by taking an ImportTarget through the steps of an import, leaving out
 * the rows: prepare, then createTable and finishTable for each table, then commit. The location
 * decides which engine's target does the work.
 */
#include "import/NewBank.h"

#include "data/DataError.h"
#include "data/Location.h"
#include "data/engines/DatabaseOpener.h"
#include "import/ImportTarget.h"
#include "import/Importer.h"

#include <QFileInfo>

using namespace qel::data;

namespace qel {

void createBank(const QString& location, const QString& password) {
    const auto field = [](const char* name, FieldKind kind) { return FieldInfo{QString::fromLatin1(name), kind}; };
    const QVector<FieldInfo> tasks{field("Id", FieldKind::Integer), field("Caption", FieldKind::Text),
                                   field("HtmlContCmpr", FieldKind::Blob), field("HtmlImgCont", FieldKind::Blob),
                                   field("Score", FieldKind::Integer)};
    const QVector<FieldInfo> answers{field("Id", FieldKind::Integer), field("TaskID", FieldKind::Integer),
                                     field("Caption", FieldKind::Text), field("HtmlContCmpr", FieldKind::Blob),
                                     field("IsRight", FieldKind::Integer)};
    std::unique_ptr<ImportTarget> target;
    if (isUriLocation(location)) {
        engineForLocation(location);  // refuses schemes no engine has
        target = openPgTarget(location, password, QString());
    } else {
        // An existing file of zero bytes passes; one with content is refused before a target is
        // opened.
        if (QFileInfo(location).exists() && QFileInfo(location).size() > 0)
            throw DataError(
                QStringLiteral("%1 already exists and is not empty; a new bank needs a new file").arg(location));
        target = openSqliteTarget(location);
    }
    // With replace false, PgTarget drops an empty table of the same name but throws if it holds
    // rows.
    target->prepare(importedTables(), false);
    // Relies on the order of importedTables(): entry 0 takes the task fields, entry 1 the answer
    // fields.
    target->createTable(importedTables().at(0), tasks);
    target->finishTable();
    target->createTable(importedTables().at(1), answers);
    target->finishTable();
    target->commit();
}

}  // namespace qel
