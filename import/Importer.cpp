#include "Importer.h"

#include "DataError.h"
#include "DatabaseEngine.h"
#include "ImportTarget.h"
#include "RowChecksum.h"

#include <QElapsedTimer>

namespace {

constexpr int Batch = 1000;
constexpr qint64 ProgressMs = 500;

QVector<FieldKind> kindsOf(const QVector<FieldInfo>& fields)
{
    QVector<FieldKind> kinds;
    for (const FieldInfo& field : fields)
        kinds << field.kind;
    return kinds;
}

int fieldNamed(const QVector<FieldInfo>& fields, const QString& name)
{
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

class Progress {
public:
    Progress(const ImportOptions& options, QString table, QString step)
        : FOptions(options), FTable(std::move(table)), FStep(std::move(step))
    {
        FTimer.start();
    }
    void tick(qint64 rows)
    {
        if (FOptions.progress && FTimer.elapsed() >= ProgressMs) {
            FOptions.progress(FTable, FStep, rows);
            FTimer.restart();
        }
    }
    void done(qint64 rows)
    {
        if (FOptions.progress)
            FOptions.progress(FTable, FStep, rows);
    }

private:
    const ImportOptions& FOptions;
    QString FTable;
    QString FStep;
    QElapsedTimer FTimer;
};

// Streams one table into the target; returns the source's checksum.
RowChecksum copyTable(RowStore& source, ImportTarget& target, const ImportOptions& options)
{
    const QVector<FieldInfo> fields = source.fields();
    RowChecksum checksum(kindsOf(fields));
    target.createTable(source.name(), fields);
    Progress progress(options, source.name(), QStringLiteral("copied"));
    const RowFilter everything;
    std::optional<RowKey> after;
    for (;;) {
        const QVector<RowKey> keys = source.keys(everything, after, Batch);
        if (keys.isEmpty())
            break;
        for (const RowValues& row : source.rows(keys)) {
            checksum.add(row);
            target.appendRow(row);
        }
        progress.tick(checksum.rows());
        if (keys.size() < Batch)
            break;
        after = keys.last();
    }
    target.finishTable();
    progress.done(checksum.rows());
    return checksum;
}

}  // namespace

const QStringList& importedTables()
{
    static const QStringList tables = {QStringLiteral("t_Tasks"), QStringLiteral("t_Answers")};
    return tables;
}

int importKeyColumn(const QVector<FieldInfo>& fields)
{
    const int id = fieldNamed(fields, QStringLiteral("Id"));
    return id >= 0 && fields[id].kind == FieldKind::Integer ? id : -1;
}

int importIndexedColumn(const QVector<FieldInfo>& fields) { return fieldNamed(fields, QStringLiteral("TaskID")); }

ImportReport importDatabase(const QString& source, const QString& sourcePassword, const QString& destination,
                            const QString& destinationPassword, const ImportOptions& options)
{
    ImportReport report;
    report.source = displayLocation(source);
    report.destination = displayLocation(destination);

    std::unique_ptr<Database> from = engineForLocation(source).open(source, sourcePassword);
    // Which tables: the two the viewer reads, named as the source names them, then the others.
    QStringList copied;
    for (const QString& wanted : importedTables()) {
        bool found = false;
        for (const QString& name : from->tableNames())
            if (name.compare(wanted, Qt::CaseInsensitive) == 0) {
                copied << name;
                found = true;
            }
        if (!found)
            throw DataError(QStringLiteral("The database %1 has no table \"%2\"").arg(report.source, wanted));
    }
    for (const QString& name : from->tableNames())
        if (!copied.contains(name))
            (options.allTables ? copied : report.skipped) << name;

    std::unique_ptr<ImportTarget> target;
    if (isUriLocation(destination)) {
        engineForLocation(destination);  // refuses schemes no engine has
        target = openPgTarget(destination, destinationPassword, options.schema);
    } else {
        if (!options.schema.isEmpty())
            throw DataError(QStringLiteral("--schema applies to a PostgreSQL destination only"));
        target = openSqliteTarget(destination);
    }
    target->prepare(copied, options.replace);

    for (const QString& name : copied) {
        std::unique_ptr<RowStore> table = from->openTable(name);
        const RowChecksum sourceSum = copyTable(*table, *target, options);
        RowChecksum copySum(kindsOf(table->fields()));
        Progress progress(options, name, QStringLiteral("checked"));
        target->scanTable(name, [&](const RowValues& row) {
            copySum.add(row);
            progress.tick(copySum.rows());
        });
        progress.done(copySum.rows());
        report.tables << ImportedTable{name, sourceSum.rows(), copySum.rows(), sourceSum.text(), copySum.text()};
        if (!(sourceSum == copySum))
            throw DataError(QStringLiteral("The copy of table %1 differs from the source (%2 rows, checksum %3 in the "
                                           "source; %4 rows, checksum %5 in the copy); nothing was written to %6")
                                .arg(name)
                                .arg(sourceSum.rows())
                                .arg(sourceSum.text())
                                .arg(copySum.rows())
                                .arg(copySum.text(), target->location()));
    }
    target->commit();
    from->close();
    return report;
}
