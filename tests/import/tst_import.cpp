// The import engine: the sample question bank from Jet and from SQLite into
// PostgreSQL and into a new SQLite file, checked on both sides; the window over
// each copy shows every task's pages as expected; what is refused, and that a
// failure leaves no half-made destination.

#include "data/DataError.h"
#include "data/postgres/PgLink.h"
#include "import/Importer.h"
#include "import/RowChecksum.h"
#include "tests/support/DataTestSupport.h"
#include "tests/support/postgres/PgCluster.h"
#include "tests/viewer/TestSupport.h"
#include "viewer/Unit1.h"
#include "viewer/dataset/Table.h"
#include "viewer/grids/DataGrid.h"

#include <QFile>
#include <QLabel>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QProcess>
#include <QRegularExpression>

using namespace qel;
using namespace qel::data;

using namespace qeltest;

namespace {

// The Jet sample's password, passed as the source password in direct imports and handed to the
// command-line tool through its environment in the last test.
const QString JetPassword = samplePassword();

QString jetSample() {
    return QStringLiteral(QEL_TEST_DATA_DIR "/jet/sample.mdb");
}

}  // namespace

// The tests share one PostgreSQL cluster and one temporary directory, so what one leaves behind is
// still there for the next. Databases get a running number and cannot clash, but SQLite files are
// named only by what the test passes, so each test has to choose names of its own or clear the
// file first.
class TestImport : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test and cleanupTestCase once after the last, so
    // every test can count on FCluster being set.
    void initTestCase() { FCluster = std::make_unique<PgCluster>(); }
    void cleanupTestCase() { FCluster.reset(); }
    void copiesAndTheWindowShowsEveryTask_data();
    void copiesAndTheWindowShowsEveryTask();
    void refusesADestinationWithDataUnlessReplacing();
    void failureLeavesNoDestination();
    void otherTablesSkippedUnlessAsked();
    void checksumsAgreeOnEveryKind();
    void keepsEachValueAsStored();
    void staleWorkFilesRemoved();
    void replaceNeverCutsAFileOffFromItsState_data();
    void replaceNeverCutsAFileOffFromItsState();
    void qelImportThenExport();

private:
    QString destination(const QString& kind, const QString& name);
    // Takes the connection URI that destination() returns, not a bare database name.
    QStringList pgTables(const QString& database);

    std::unique_ptr<PgCluster> FCluster;
    QTemporaryDir FDir;
    // Counts the databases made so far. It becomes the suffix of each name, so the same name asked
    // for twice gives two databases.
    int FDatabases = 0;
};

// For SQLite this only builds a path: no file is made, and the same name gives the same path
// again. For PostgreSQL it creates an empty database straight away and returns its socket URI; a
// first call with the name "failed" would create "failed_1".
QString TestImport::destination(const QString& kind, const QString& name) {
    if (kind == QStringLiteral("sqlite")) return FDir.filePath(name + QStringLiteral(".sqlite"));
    const QString database = QStringLiteral("%1_%2").arg(name).arg(++FDatabases);
    FCluster->createDatabase(database);
    return FCluster->socketUri(database);
}

// Lists the tables as "schema.table", sorted by that text and without the server's own schemas. An
// empty list is how the failure tests show that a refused import left nothing in the database.
QStringList TestImport::pgTables(const QString& uri) {
    PgLink link(uri, FCluster->superPassword());
    const PgResult result =
        link.exec(QStringLiteral("SELECT table_schema || '.' || table_name FROM information_schema.tables "
                                 "WHERE table_schema NOT IN ('pg_catalog', 'information_schema') ORDER BY 1"));
    QStringList names;
    for (int row = 0; row < result.rowCount(); ++row) names << result.text(row, 0);
    return names;
}

void TestImport::copiesAndTheWindowShowsEveryTask_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("kind");
    QTest::newRow("jet to postgresql") << jetSample() << JetPassword << "postgresql";
    QTest::newRow("sqlite to postgresql") << sampleDatabase() << ""
                                          << "postgresql";
    QTest::newRow("jet to sqlite") << jetSample() << JetPassword << "sqlite";
    QTest::newRow("sqlite to sqlite") << sampleDatabase() << ""
                                      << "sqlite";
}

void TestImport::copiesAndTheWindowShowsEveryTask() {
    QFETCH(QString, source);
    QFETCH(QString, password);
    QFETCH(QString, kind);
    // The row's tag becomes part of a database or file name, so its spaces are replaced: "jet to
    // sqlite" gives "jet_to_sqlite.sqlite".
    const QString target = destination(kind, QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_'));
    QStringList steps;
    ImportOptions options;
    // Each progress call is kept as one line of text, such as "t_Answers copied 13", so that the
    // steps can be looked up below.
    options.progress = [&](const QString& table, const QString& step, qint64 rows) {
        steps << QStringLiteral("%1 %2 %3").arg(table, step).arg(rows);
    };
    const ImportReport report = importDatabase(source, password, target, FCluster->superPassword(), options);

    QCOMPARE(report.tables.size(), 2);
    // Expected row counts in the order of importedTables(): 6 tasks, then 13 answers. Both sample
    // sources hold the same bank, so one pair serves all four data rows.
    const qint64 rows[] = {6, 13};
    for (int i = 0; i < 2; ++i) {
        const ImportedTable& table = report.tables[i];
        QCOMPARE(table.name, importedTables()[i]);
        QCOMPARE(table.sourceRows, rows[i]);
        QCOMPARE(table.destinationRows, rows[i]);
        // The counts alone would miss a changed value; equal checksums tie the contents of the two
        // sides together. The text form of a checksum is 32 characters.
        QCOMPARE(table.destinationChecksum, table.sourceChecksum);
        QCOMPARE(table.sourceChecksum.size(), 32);
    }
    QVERIFY2(steps.contains(QStringLiteral("t_Answers copied 13")) && steps.contains("t_Answers checked 13"),
             qPrintable(steps.join(", ")));

    // The window over the copy: every task's pages, byte for byte; editable.
    FormSettings settings;
    // The same field takes a PostgreSQL URI or a SQLite path, so the window is opened in the same
    // way over both kinds of copy.
    settings.databasePath = target;
    settings.databasePassword = FCluster->superPassword();
    settings.contentKeyPrefix = demoPrefix();
    settings.pageDirectory = FDir.path();
    TForm1 form(settings);
    QStringList errors;
    // Messages are collected here and checked after the loop, so an error raised while any task
    // was shown still fails the test.
    form.setErrorReporter([&](const QString& message) { errors << message; });
    Table& tasks = *form.ADOTable2;
    QVERIFY(!tasks.isReadOnly());
    QCOMPARE(form.ADOTable1->fieldByName(QStringLiteral("TaskID")).kind(), FieldKind::Integer);
    int shown = 0;
    for (tasks.first(); !tasks.eof(); tasks.next()) {
        // The handler is called directly, as if the Down key had been released. The loop itself
        // moves the table with next(); the handler acts on the row already current. Both page
        // files have fixed names and are written over for the next task, so they must be compared
        // before the loop moves on.
        form.DBGrid1KeyUp(Qt::Key_Down, Qt::NoModifier);
        const int id = tasks.fieldByName(QStringLiteral("Id")).asInteger();
        QVERIFY2(readFile(FDir.filePath("ques.htm")) == readFile(expectedPage(id, "ques")),
                 qPrintable(QString::number(id)));
        QVERIFY2(readFile(FDir.filePath("ans.htm")) == readFile(expectedPage(id, "ans")),
                 qPrintable(QString::number(id)));
        ++shown;
    }
    // Without this count, a copy whose task table came up empty would skip the loop and pass every
    // page comparison.
    QCOMPARE(shown, 6);
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
}

// For each kind of destination the same target is used three times: filled from SQLite, refused
// for Jet without the replace option, then accepted with it. The refusal has to mention
// "--replace", the option that gets the user further.
void TestImport::refusesADestinationWithDataUnlessReplacing() {
    for (const QString& kind : {QStringLiteral("postgresql"), QStringLiteral("sqlite")}) {
        const QString target = destination(kind, QStringLiteral("again"));
        importDatabase(sampleDatabase(), QString(), target, FCluster->superPassword(), {});
        const QString refused =
            errorOf([&] { importDatabase(jetSample(), JetPassword, target, FCluster->superPassword(), {}); });
        QVERIFY2(refused.contains(QStringLiteral("--replace")), qPrintable(refused));
        ImportOptions replace;
        replace.replace = true;
        const ImportReport report =
            importDatabase(jetSample(), JetPassword, target, FCluster->superPassword(), replace);
        // 13 and not 26: the second bank took the place of the first and was not added to it.
        QCOMPARE(report.tables[1].destinationRows, 13);
    }
    // A schema of its own in a database that already has other tables.
    const QString shared = destination(QStringLiteral("postgresql"), QStringLiteral("shared"));
    // The second import goes into the same database without the replace option and still succeeds,
    // because its tables are in schema "bank2" and the existing ones in "public". The list below
    // must show both pairs.
    importDatabase(sampleDatabase(), QString(), shared, FCluster->superPassword(), {});
    ImportOptions inSchema;
    inSchema.schema = QStringLiteral("bank2");
    importDatabase(sampleDatabase(), QString(), shared, FCluster->superPassword(), inSchema);
    QCOMPARE(pgTables(shared), (QStringList{"bank2.t_Answers", "bank2.t_Tasks", "public.t_Answers", "public.t_Tasks"}));
}

void TestImport::failureLeavesNoDestination() {
    // Two answers with one Id: the copy of t_Tasks succeeds, the key on t_Answers cannot be made.
    const QString source = copySample(FDir, QStringLiteral("duplicate.sqlite"));
    // CREATE TABLE ... AS SELECT copies the rows but not the primary key, which is what lets the
    // next statement insert an answer a second time. The copy then takes the name of the original
    // table, so the importer meets 14 answers with one Id twice.
    execute(source, QStringLiteral("CREATE TABLE a2 AS SELECT * FROM t_Answers"));
    execute(source, QStringLiteral("INSERT INTO a2 SELECT * FROM t_Answers LIMIT 1"));
    execute(source, QStringLiteral("DROP TABLE t_Answers"));
    execute(source, QStringLiteral("ALTER TABLE a2 RENAME TO t_Answers"));

    const QString pg = destination(QStringLiteral("postgresql"), QStringLiteral("failed"));
    const QString pgError = errorOf([&] { importDatabase(source, QString(), pg, FCluster->superPassword(), {}); });
    // This is the server's message for building a unique index over rows already present, so the
    // failure comes after the answers were copied. The empty list that follows shows that t_Tasks,
    // copied before them, is gone too.
    QVERIFY2(pgError.contains(QStringLiteral("could not create unique index")), qPrintable(pgError));
    QCOMPARE(pgTables(pg), QStringList());

    const QString file = destination(QStringLiteral("sqlite"), QStringLiteral("failed"));
    const QString fileError = errorOf([&] { importDatabase(source, QString(), file, QString(), {}); });
    QVERIFY2(fileError.contains(QStringLiteral("UNIQUE")), qPrintable(fileError));
    QVERIFY(!QFile::exists(file));
    // The pattern also matches work files, whose names start with the destination's name, so a
    // leftover of the import fails the test even when the destination itself is absent.
    QCOMPARE(QDir(FDir.path()).entryList({QStringLiteral("failed*")}, QDir::Files), QStringList());
}

void TestImport::otherTablesSkippedUnlessAsked() {
    const QString source = copySample(FDir, QStringLiteral("extra.sqlite"));
    execute(source,
            QStringLiteral("CREATE TABLE Notes (Id INTEGER PRIMARY KEY, Body TEXT, Seen BOOLEAN, At DATETIME)"));
    // SQLite does not hold a value to the column's declared type, so 'x' can stand in the DATETIME
    // column. The destination's type for that column is expected to be text, which can hold it.
    execute(source, QStringLiteral("INSERT INTO Notes VALUES (1, 'z\u00f3\u0142w', 1, NULL), (2, NULL, 0, 'x')"));
    const QString target = destination(QStringLiteral("postgresql"), QStringLiteral("extra"));
    const ImportReport skipping = importDatabase(source, QString(), target, FCluster->superPassword(), {});
    QCOMPARE(skipping.skipped, QStringList{QStringLiteral("Notes")});
    QCOMPARE(pgTables(target), (QStringList{"public.t_Answers", "public.t_Tasks"}));

    // The replace option is needed besides allTables because the first import already put its two
    // tables into this target.
    ImportOptions all;
    all.allTables = true;
    all.replace = true;
    const ImportReport copying = importDatabase(source, QString(), target, FCluster->superPassword(), all);
    QVERIFY(copying.skipped.isEmpty());
    QCOMPARE(copying.tables.size(), 3);
    QCOMPARE(copying.tables[2].destinationChecksum, copying.tables[2].sourceChecksum);
    PgLink link(target, FCluster->superPassword());
    // Joins the columns in table order into a single value, so one comparison checks their names,
    // types and order together.
    const PgResult types =
        link.exec(QStringLiteral("SELECT string_agg(column_name || ' ' || data_type, ', ' ORDER BY ordinal_position) "
                                 "FROM information_schema.columns WHERE table_name = 'Notes'"));
    QCOMPARE(types.text(0, 0), QStringLiteral("Id bigint, Body text, Seen boolean, At text"));
}

void TestImport::checksumsAgreeOnEveryKind() {
    // A server source with a value of every kind, the awkward ones included:
    // the copy's checksum is computed by the destination server (or read back
    // from the file) and must equal the one computed over the rows read.
    const QString source = destination(QStringLiteral("postgresql"), QStringLiteral("kinds"));
    importDatabase(sampleDatabase(), QString(), source, FCluster->superPassword(), {});
    PgLink sourceLink(source, FCluster->superPassword());
    sourceLink.execScript(QStringLiteral(
        "CREATE TABLE \"Kinds\" (\"Id\" integer PRIMARY KEY, i bigint, r double precision, b boolean, x bytea, "
        "d timestamp, t text, o numeric);"
        "INSERT INTO \"Kinds\" VALUES "
        "(1, -9223372036854775808, '-0'::float8, true, '\\x', '0099-01-02 03:04:05.006', '', 1.50),"
        "(2, 42, 1e300, false, '\\x00ff00', '2024-02-29 23:59:59.999', 'zółw ✓ 😀', -7),"
        "(3, NULL, NULL, NULL, NULL, NULL, NULL, NULL)"));
    // The same list serves the value query and the checksum query. "Id" carries its own quotes
    // because PostgreSQL folds unquoted names to lower case.
    const QStringList columns = {"\"Id\"", "i", "r", "b", "x", "d", "t", "o"};
    // Joins all rows into one text so that both servers can be compared in one step. concat_ws
    // leaves NULLs out, so the third row gives just "3"; which column held a NULL is not visible
    // here and rests on the checksums.
    const QString values = QStringLiteral("SELECT string_agg(concat_ws('|', %1), ';' ORDER BY \"Id\") FROM \"Kinds\"")
                               .arg(columns.join(','));
    ImportOptions all;
    all.allTables = true;

    const QString onServer = destination(QStringLiteral("postgresql"), QStringLiteral("kinds_copy"));
    const ImportReport report =
        importDatabase(source, FCluster->superPassword(), onServer, FCluster->superPassword(), all);
    QCOMPARE(report.tables.size(), 3);
    const ImportedTable& kinds = report.tables[2];
    QCOMPARE(kinds.destinationRows, 3);
    QCOMPARE(kinds.destinationChecksum, kinds.sourceChecksum);
    PgLink copy(onServer, FCluster->superPassword());
    QCOMPARE(copy.exec(values).text(0, 0), sourceLink.exec(values).text(0, 0));

    // Every column counts: a change to any one value changes the server's sum.
    const QVector<FieldKind> fieldKinds = {FieldKind::Integer, FieldKind::Integer,  FieldKind::Real, FieldKind::Boolean,
                                           FieldKind::Blob,    FieldKind::DateTime, FieldKind::Text, FieldKind::Other};
    // The kinds are matched to the columns by position, so the two lists must stay equally long
    // and in the same order.
    const QString query = pgChecksumQuery(QStringLiteral("\"Kinds\""), columns, fieldKinds);
    // Runs the checksum query on the copy's own connection and turns the three numbers of its
    // single row into the same text form as the report. The first number is read as signed, the
    // other two as unsigned 64-bit values.
    const auto serverSum = [&] {
        const PgResult sums = copy.exec(query);
        return RowChecksum::fromServer(sums.bytes(0, 0).toLongLong(), sums.bytes(0, 1).toULongLong(),
                                       sums.bytes(0, 2).toULongLong())
            .text();
    };
    QCOMPARE(serverSum(), kinds.sourceChecksum);
    // Each entry changes at least one value in rows 1 and 2. Some differences are small on
    // purpose: in row 1, r goes from negative to positive zero and o from 1.50 to 1.5. The Ids
    // move to 11 and 12, clear of row 3. That row is left alone, since NOT NULL is still NULL and
    // would change nothing.
    const QStringList changes = {
        "\"Id\" = \"Id\" + 10", "i = 41",    "r = 0.0", "b = NOT b", "x = '\\x00'", "d = d + interval '1 millisecond'",
        "t = 'zolw'",           "o = '1.5'", "i = NULL"};
    for (const QString& change : changes) {
        // serverSum() uses this same connection and so sees the uncommitted update. The rollback
        // brings the original rows back, so every change is measured against the same starting
        // point.
        copy.begin();
        copy.execScript(QStringLiteral("UPDATE \"Kinds\" SET %1 WHERE \"Id\" IN (1, 2)").arg(change));
        QVERIFY2(serverSum() != kinds.sourceChecksum, qPrintable(change));
        copy.rollback();
    }

    // The same rows into a file: read back there, the same sum. (SQLite stores
    // an integral real as an integer and so has no negative zero: such a copy
    // would differ, and is refused.)
    sourceLink.execScript(QStringLiteral("UPDATE \"Kinds\" SET r = 0.5 WHERE \"Id\" = 1"));
    const QString inFile = destination(QStringLiteral("sqlite"), QStringLiteral("kinds"));
    const ImportReport toFile = importDatabase(source, FCluster->superPassword(), inFile, QString(), all);
    QCOMPARE(toFile.tables[2].destinationChecksum, toFile.tables[2].sourceChecksum);
    // Row 1 now holds 0.5 instead of negative zero, so the source's checksum must have moved as
    // well; a sum that ignored the reals would pass the comparison above but not this one.
    QVERIFY(toFile.tables[2].sourceChecksum != kinds.sourceChecksum);
}

void TestImport::keepsEachValueAsStored() {
    // SQLite keeps a blob, or text that is not UTF-8, in a column declared TEXT.
    const QString source = copySample(FDir, QStringLiteral("odd-values.sqlite"));
    execute(source, QStringLiteral("CREATE TABLE Odd (Id INTEGER PRIMARY KEY, Body TEXT)"));
    // Row 1 is an 8-byte pattern repeated four times, hence the 32 bytes named in the refusal
    // below. Row 2 is stored as text but is not UTF-8: C3 must be followed by a continuation byte,
    // and 28 is not one.
    execute(source, QStringLiteral("INSERT INTO Odd VALUES (1, X'%1'), "
                                   "(2, CAST(X'C328FF00' AS TEXT)), (3, 'plain'), (4, NULL)")
                        .arg(QStringLiteral("00FF10C328FEFF41").repeated(4)));
    // Shows the storage class and the exact bytes of each value, for example "text 706C61696E" for
    // 'plain'. Comparing the values as strings could hide a blob that had become text.
    const QString stored = QStringLiteral("SELECT group_concat(typeof(Body) || ' ' || hex(Body), ';') FROM Odd");
    ImportOptions all;
    all.allTables = true;

    const QString copy = destination(QStringLiteral("sqlite"), QStringLiteral("stored"));
    ImportReport report;
    const QString copyError = errorOf([&] { report = importDatabase(source, QString(), copy, QString(), all); });
    QVERIFY2(copyError.isEmpty(), qPrintable(copyError));
    QCOMPARE(query(copy, stored), query(source, stored));
    QVERIFY2(query(copy, stored).value(0).toString().startsWith(QStringLiteral("blob 00FF10C328FEFF41")),
             qPrintable(query(copy, stored).value(0).toString()));
    QCOMPARE(report.tables[2].destinationChecksum, report.tables[2].sourceChecksum);
    // A PostgreSQL text column cannot keep it: refused, naming the value's place.
    const auto refusedByServer = [&](const QString& expected) {
        // Each call gets a fresh database, so the empty table list checked below speaks for this
        // import alone.
        const QString pg = destination(QStringLiteral("postgresql"), QStringLiteral("stored"));
        const QString error = errorOf([&] { importDatabase(source, QString(), pg, FCluster->superPassword(), all); });
        QVERIFY2(error.contains(expected), qPrintable(error));
        QCOMPARE(pgTables(pg), QStringList());
    };
    refusedByServer(QStringLiteral("Table Odd, field Body: holds a blob (32 bytes)"));

    // The same bytes stored as text are another value, with another checksum.
    execute(source, QStringLiteral("UPDATE Odd SET Body = CAST(Body AS TEXT) WHERE Id = 1"));
    // The copy already holds the tables from the first import. The lambda above captures these
    // options by reference, so its next call runs with replace set too.
    all.replace = true;
    const ImportReport asText = importDatabase(source, QString(), copy, QString(), all);
    // Only the storage class of row 1 changed, not its bytes, so the checksum has to take the kind
    // of value into account as well as its content.
    QVERIFY(asText.tables[2].sourceChecksum != report.tables[2].sourceChecksum);
    QCOMPARE(query(copy, stored), query(source, stored));
    refusedByServer(QStringLiteral("Table Odd, field Body: holds a text that is not UTF-8"));
}

void TestImport::staleWorkFilesRemoved() {
    // A killed import leaves its work file; the next import to that destination
    // removes it, but not one an import still running holds, nor another's.
    const QString target = destination(QStringLiteral("sqlite"), QStringLiteral("rerun"));
    // A work file is named after its destination, followed by ".import-" and six characters. The
    // third file below has that form too, but begins with another destination's name.
    const QString stale = target + QStringLiteral(".import-Ab12Cd");
    const QString held = target + QStringLiteral(".import-Xy34Zw");
    const QString other = FDir.filePath(QStringLiteral("other.sqlite.import-Ab12Cd"));
    for (const QString& file : {stale, held, other}) QVERIFY(writeFile(file, QByteArray(4096, 'x')));
    // Plays the import that is still running. An flock belongs to the opened file and not to the
    // process, so a separate open of the same file finds it locked even within this one process.
    const int running = ::open(QFile::encodeName(held).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(running >= 0 && flock(running, LOCK_EX | LOCK_NB) == 0);

    importDatabase(sampleDatabase(), QString(), target, QString(), {});
    // The results are taken while the lock is still held and checked only after the descriptor is
    // closed, because a failing QVERIFY returns from the test at once.
    const bool staleLeft = QFile::exists(stale), heldLeft = QFile::exists(held), otherLeft = QFile::exists(other);
    ::close(running);
    QVERIFY(QFile::exists(target));
    QVERIFY(!staleLeft);
    QVERIFY(heldLeft && otherLeft);
    // Exactly two files may remain, in name order: the finished destination and the locked work
    // file. The import's own work file must be gone as well.
    QCOMPARE(QDir(FDir.path()).entryList({QStringLiteral("rerun*")}, QDir::Files),
             (QStringList{QFileInfo(target).fileName(), QFileInfo(held).fileName()}));
}

// The state tells the test what to set up: text containing "reader" opens a second connection,
// "wal" at its start switches to WAL first, "journal" puts a journal file beside the target, and a
// leading 0 marks an octal file mode. An empty refusal means the replacement must succeed.
void TestImport::replaceNeverCutsAFileOffFromItsState_data() {
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("hot journal") << "journal"
                                 << "\"-journal\" file beside it";
    QTest::newRow("WAL held by a reader") << "wal reader"
                                          << "\"-wal\" file beside it";
    QTest::newRow("reader in rollback mode") << "reader"
                                             << "in use by another program";
    QTest::newRow("write-protected") << "0444"
                                     << "read-only (no write permission)";
    QTest::newRow("mode 0640 kept") << "0640"
                                    << "";
}

// What another program is in the middle of stays with its file, and a file
// put would not write is not replaced; otherwise the new file takes the old one's mode.
void TestImport::replaceNeverCutsAFileOffFromItsState() {
    QFETCH(QString, state);
    QFETCH(QString, refusal);
    const QString target = destination(QStringLiteral("sqlite"), QStringLiteral("held"));
    // Every data row uses the same path, so the file left by the previous row has to go first; the
    // import below runs without the replace option.
    QFile::remove(target);
    importDatabase(sampleDatabase(), QString(), target, QString(), {});
    sqlite3* reader = nullptr;
    if (state.contains(QStringLiteral("reader"))) {
        QCOMPARE(sqlite3_open(QFile::encodeName(target).constData(), &reader), SQLITE_OK);
        // The mode is switched before BEGIN because SQLite cannot move into WAL mode inside a
        // transaction.
        if (state.startsWith(QStringLiteral("wal")))
            QCOMPARE(sqlite3_exec(reader, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr), SQLITE_OK);
        // A plain BEGIN takes no lock; the SELECT does. With no COMMIT, the read transaction stays
        // open through the import attempt, until the connection is closed.
        QCOMPARE(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM t_Tasks", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    if (state == QStringLiteral("journal"))
        QVERIFY(writeFile(target + QStringLiteral("-journal"), QByteArray(512, 'j')));
    // The text is read in base 8, so "0640" becomes the mode 0640 and not decimal 640.
    if (state.startsWith('0')) QCOMPARE(::chmod(QFile::encodeName(target).constData(), state.toUInt(nullptr, 8)), 0);
    // Read after the set-up, since switching to WAL changes the database file itself; any later
    // difference is then the import's doing.
    const QByteArray before = readFile(target);

    ImportOptions replace;
    replace.replace = true;
    const QString error = errorOf([&] { importDatabase(jetSample(), JetPassword, target, QString(), replace); });
    // Closed before the checks, so that a failing one does not leave the connection and its lock
    // behind for the next data row.
    if (reader) sqlite3_close(reader);
    if (refusal.isEmpty()) {
        QVERIFY2(error.isEmpty(), qPrintable(error));
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(target).constData(), &info), 0);
        // The mask drops the file type bits and leaves the permissions. The mode can be a fixed
        // number because only the "0640" row expects success.
        QCOMPARE(info.st_mode & 07777, mode_t(0640));
        QVERIFY(readFile(target) != before);
    } else {
        QVERIFY2(error.contains(refusal), qPrintable(error));
        QCOMPARE(readFile(target), before);
    }
    QVERIFY(!QFile::exists(target + QStringLiteral(".replaced")));
    // Cleans up for the next data row. That row removes the target but not a "-journal" file,
    // which would otherwise lie beside the new database.
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QFile::remove(target + QStringLiteral("-journal"));
}

void TestImport::qelImportThenExport() {
    const QString target = destination(QStringLiteral("postgresql"), QStringLiteral("qel"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The two sides have separate passwords: this variable serves the Jet source, and PGPASSWORD,
    // read by libpq, the server.
    environment.insert(QStringLiteral("QEL_DATABASE_PASSWORD"), JetPassword);  // the source's
    environment.insert(QStringLiteral("PGPASSWORD"), FCluster->superPassword());
    environment.insert(QStringLiteral("QEL_CONTENT_KEY_PREFIX"), demoPrefix());
    // Runs the built program and returns its exit code and output; -1 stands for one that did not
    // finish within two minutes. The environment is captured by reference, so changes made to it
    // later apply to the calls that follow. Closing the write channel gives the program end of
    // input, so it cannot wait for an answer.
    const auto qel = [&](const QStringList& arguments) {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral(QEL_BINARY), arguments);
        process.closeWriteChannel();
        if (!process.waitForFinished(120000)) return qMakePair(-1, QString::fromUtf8(process.readAll()));
        return qMakePair(process.exitCode(), QString::fromUtf8(process.readAll()));
    };
    const auto imported = qel({QStringLiteral("import"), jetSample(), target});
    QVERIFY2(imported.first == 0, qPrintable(imported.second));
    // The \1 refers back to the first checksum, so the line matches only when both sides show the
    // same 32 hex digits, after 13 rows read and 13 written.
    QVERIFY2(imported.second.contains(QRegularExpression(QStringLiteral("t_Answers +13 +13  ([0-9a-f]{32}) = \\1"))),
             qPrintable(imported.second));
    // The output holds both standard output and standard error, as the channels are merged, so the
    // password may appear in neither.
    QVERIFY(!imported.second.contains(FCluster->superPassword()));

    // DatabasePassword, when set, is the server's too (as in the viewer): the
    // Jet file's is left out for the export.
    environment.remove(QStringLiteral("QEL_DATABASE_PASSWORD"));
    // The exported files are named by task and page kind, such as "1.ques.htm", so the six tasks
    // give twelve files to compare with the expected pages.
    const QString pages = FDir.filePath(QStringLiteral("exported"));
    const auto exported = qel({QStringLiteral("export"), target, pages});
    QVERIFY2(exported.first == 0, qPrintable(exported.second));
    for (int id = 1; id <= 6; ++id)
        for (const char* kind : {"ques", "ans"})
            QVERIFY2(readFile(QStringLiteral("%1/%2.%3.htm").arg(pages).arg(id).arg(kind)) ==
                         readFile(expectedPage(id, kind)),
                     qPrintable(QStringLiteral("%1.%2").arg(id).arg(kind)));

    // Into a database that holds the bank already: refused, exit status 2, nothing changed.
    const auto again = qel({QStringLiteral("import"), sampleDatabase(), target});
    QCOMPARE(again.first, 2);
    QVERIFY2(again.second.contains(QStringLiteral("--replace")), qPrintable(again.second));
}

QEL_VIEWER_TEST_MAIN(TestImport)
#include "tst_import.moc"
