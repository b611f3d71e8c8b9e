/*
 * Copies a database into a new destination table by table and proves each copy before anything is
 * kept. importDatabase() settles the list of tables, lets the target prepare for it, then has
 * copyTable() stream each one while summing the source rows. The target then sums what it holds,
 * and the two checksums must agree. A mismatch throws before commit(), so one bad table undoes the
 * whole import, including tables already checked.
 */
#include "import/Importer.h"

#include "data/DataError.h"
#include "data/DatabaseEngine.h"
#include "data/Location.h"
#include "data/engines/DatabaseOpener.h"
#include "data/postgres/PgLink.h"
#include "import/ImportRow.h"
#include "import/ImportTarget.h"
#include "import/RowChecksum.h"

namespace qel {

using namespace qel::data;

namespace {

constexpr int ProgressRows = 1000;

// Case is ignored, and the first match wins when two names differ only in case.
int fieldNamed(const QVector<FieldInfo>& fields, const QString& name) {
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// Throttles the progress callback for one step of one table; with no callback set it does nothing.
// It keeps a reference to the options, which must outlive it.
class Progress {
public:
    Progress(const ImportOptions& options, QString table, QString step)
        : FOptions(options), FTable(std::move(table)), FStep(std::move(step)) {}
    void tick(qint64 rows) {
        // Called after each row, this reports at 1000, 2000 and so on. For 2500 rows done() then
        // adds the final 2500, and a table of 10 rows is reported by done() alone.
        if (FOptions.progress && rows - FReported >= ProgressRows) {
            FOptions.progress(FTable, FStep, rows);
            FReported = rows;
        }
    }
    void done(qint64 rows) {
        if (FOptions.progress) FOptions.progress(FTable, FStep, rows);
    }

private:
    const ImportOptions& FOptions;
    QString FTable;
    QString FStep;
    qint64 FReported = 0;
};

// Streams one table into the target; returns the source's checksum.
RowChecksum copyTable(RowStore& source, ImportTarget& target, const ImportOptions& options) {
    const QVector<FieldInfo> fields = source.fields();
    QVector<int> columns;
    // All columns in field order, because ImportRow matches values to fields by position.
    for (int i = 0; i < fields.size(); ++i) columns << i;
    RowChecksum checksum;
    target.createTable(source.name(), fields);
    Progress progress(options, source.name(), QStringLiteral("copied"));
    ImportRow row(fields, source.name());
    const std::unique_ptr<RowScan> scan = source.scan(columns, RowFilter());
    while (scan->next()) {
        row.read(*scan);
        // The sum is taken over the same canonical row the target receives, not over the raw
        // source values. Otherwise a mere conversion, such as a real 3.0 stored as the integer 3,
        // could look like a damaged copy.
        checksum.add(row);
        target.appendRow(row);
        progress.tick(checksum.rows());
    }
    target.finishTable();
    progress.done(checksum.rows());
    return checksum;
}

}  // namespace

const QStringList& importedTables() {
    static const QStringList tables = {QStringLiteral("t_Tasks"), QStringLiteral("t_Answers")};
    return tables;
}

int importKeyColumn(const QVector<FieldInfo>& fields) {
    const int id = fieldNamed(fields, QStringLiteral("Id"));
    // An "Id" of another kind, a text for instance, gives -1 and so no primary key.
    return id >= 0 && fields[id].kind == FieldKind::Integer ? id : -1;
}

bool destinationWantsPassword(const QString& destination) {
    // The server is asked only when the destination is a URI; a file path stops at the first test.
    return isUriLocation(destination) && pgServerWantsPassword(destination);
}

int importIndexedColumn(const QVector<FieldInfo>& fields) {
    return fieldNamed(fields, QStringLiteral("TaskID"));
}

ImportReport importDatabase(const QString& source, const QString& sourcePassword, const QString& destination,
                            const QString& destinationPassword, const ImportOptions& options) {
    ImportReport report;
    report.source = displayLocation(source);
    report.destination = displayLocation(destination);

    std::unique_ptr<Database> from = engineForLocation(source).open(source, sourcePassword);
    from->prepareForBulkReading();  // every row once: memory must not grow with the file
    // Which tables: the two the viewer reads, named as the source names them, then the others.
    QStringList copied;
    // Both tables must be found before a target is even opened, so a wrong source fails without
    // touching the destination. They come first in the list, whatever order the source gives.
    for (const QString& wanted : importedTables()) {
        bool found = false;
        for (const QString& name : from->tableNames())
            if (name.compare(wanted, Qt::CaseInsensitive) == 0) {
                copied << name;
                found = true;
            }
        if (!found) throw DataError(QStringLiteral("The database %1 has no table \"%2\"").arg(report.source, wanted));
    }
    // An exact comparison is enough, since `copied` holds the names as the source spells them. The
    // others are copied too with allTables, or else listed in the report as skipped.
    for (const QString& name : from->tableNames())
        if (!copied.contains(name)) (options.allTables ? copied : report.skipped) << name;

    std::unique_ptr<ImportTarget> target;
    if (isUriLocation(destination)) {
        engineForLocation(destination);  // refuses schemes no engine has
        target = openPgTarget(destination, destinationPassword, options.schema);
    } else {
        // Refused rather than ignored, so that nobody believes a schema was used in a file.
        if (!options.schema.isEmpty())
            throw DataError(QStringLiteral("--schema applies to a PostgreSQL destination only"));
        target = openSqliteTarget(destination);
    }
    // Given the full list before the first createTable(), so existing data is refused before any
    // row is copied.
    target->prepare(copied, options.replace);

    for (const QString& name : copied) {
        std::unique_ptr<RowStore> table = from->openTable(name);
        const RowChecksum sourceSum = copyTable(*table, *target, options);
        Progress checking(options, name, QStringLiteral("checked"));
        // Announces the check at 0 rows, since checksum() may take long and reports nothing
        // through this object.
        checking.done(0);
        // Must come before the next createTable(): the target sums only the table it made last.
        const RowChecksum copySum = target->checksum();
        checking.done(copySum.rows());
        report.tables << ImportedTable{name, sourceSum.rows(), copySum.rows(), sourceSum.text(), copySum.text()};
        if (!(sourceSum == copySum))
            throw DataError(QStringLiteral("The copy of table %1 differs from the source (%2 rows, checksum %3 in the "
                                           "source; %4 rows, checksum %5 in the copy); nothing was written to %6")
                                .arg(name, QString::number(sourceSum.rows()), sourceSum.text(),
                                     QString::number(copySum.rows()), copySum.text(), target->location()));
    }
    target->commit();
    from->close();
    return report;
}

}  // namespace qel
