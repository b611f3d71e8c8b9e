// The SQLite engine on any file: it opens it or refuses it with a DataError,
// reads both tables the way the window does, the answers filtered by each of
// the first tasks' Ids, and streams the first tasks' pages the way the
// command-line tool does (TaskPages), deciphering those whose row has a key. Files of odd length are opened as
// read-only files, which must stay byte for byte as they were, with no file made beside them.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

#include "data/DataError.h"
#include "data/sqlite/SqliteDatabase.h"
#include "pages/PageCipher.h"
#include "taskpages/TaskPages.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzScratch.h"
#include "viewer/dataset/Table.h"

using namespace qeltest;
using namespace qel;
using namespace qel::taskpages;
using namespace qel::data;

namespace {

QTemporaryDir* workDir = nullptr;  // removed when the fuzzer exits
constexpr int RowsRead = 50;
constexpr int TasksFiltered = 3;

QList<int> readRows(Table& table, const QString& idField) {
    QList<int> ids;
    const int idColumn = table.fieldIndex(idField);
    int n = 0;
    for (table.first(); !table.eof() && n < RowsRead; table.next(), ++n) {
        for (int column = 0; column < table.fields().size(); ++column) table.currentValue(column);
        for (const FieldInfo& field : table.fields()) {
            const Field value = table.fieldByName(field.name);
            if (value.isBlob())
                value.blobBytes();
            else
                value.asText();
        }
        if (idColumn >= 0) ids << table.currentValue(idColumn).toInt();
    }
    return ids;
}

void readDatabase(const QString& path) {
    SqliteDatabase database(path);
    Table tasks;
    Table answers;
    tasks.open(database.openTable("t_Tasks"));
    answers.open(database.openTable("t_Answers"));
    const QList<int> ids = readRows(tasks, "Id");
    readRows(answers, "Id");
    for (int i = 0; i < ids.size() && i < TasksFiltered; ++i) {
        answers.setFilterText(QStringLiteral("TaskID=%1").arg(ids[i]));
        readRows(answers, "Id");
    }
    answers.close();
    tasks.close();

    const std::unique_ptr<RowStore> taskStore = database.openTable("t_Tasks");
    const std::unique_ptr<RowStore> answerStore = database.openTable("t_Answers");
    TaskPages pages(*taskStore, *answerStore);
    qel::PageDecipherer decipherer(std::string(32, 'k'));
    int visited = 0;
    pages.forEachTask([&](const StoredPageRow& row) {
        FUZZ_CHECK(row.id.hasKey() != !row.id.reason.isEmpty());
        if (row.id.hasKey()) FUZZ_CHECK(decipherer.decipher(*row.id.id, row.stored).size() == row.stored.size());
        return ++visited < RowsRead;
    });
    database.close();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication application(*argc, *argv);
    static QTemporaryDir dir(scratchRoot() + "/qel-fuzz-sqlite-XXXXXX");
    workDir = &dir;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = workDir->filePath("fuzz.sqlite");
    for (const char* side : {"", "-wal", "-shm", "-journal"}) {
        QFile::setPermissions(path + side, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QFile::remove(path + side);
    }
    {
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly));
        FUZZ_CHECK(file.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size));
    }
    const bool readOnly = size % 2;
    if (readOnly) QFile::setPermissions(path, QFileDevice::ReadOwner);
    try {
        readDatabase(path);
    } catch (const DataError&) {
    }
    if (readOnly) {  // left as it was, with nothing beside it
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::ReadOnly));
        FUZZ_CHECK(file.readAll() == QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
        const QStringList files = QDir(workDir->path()).entryList(QDir::Files | QDir::Hidden);
        if (files != QStringList("fuzz.sqlite"))
            std::fprintf(stderr, "files beside the database: %s\n", qPrintable(files.join(QLatin1Char(' '))));
        FUZZ_CHECK(files == QStringList("fuzz.sqlite"));
    }
    return 0;
}
