#pragma once
// Databases for the writing tests: copies of the sample, files of the users'
// schema made on the spot, and reading them back through a connection of
// their own, as another program would. Where a function reads a database it
// takes an SQLite file or a PostgreSQL URI (whose password libpq finds itself:
// the server tests set PGPASSWORD).

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

#include <cstdint>
#include <string>
#include <vector>

namespace qeltest::write {

// The prefix the sample's pages were enciphered under.
inline const std::string SamplePrefix = "Q7f3pLm9Xa2Rt8Wc4Vb6Nz1Hy5Ks0Jd!";
inline const std::string NewPrefix = "n3W-pr3f1x.for+the|rekey~tests:Z";

QString sampleDatabase();
QByteArray expectedPage(int taskId, const char* kind);  // kind: "ques" or "ans"
// A writable, owner-only copy of the sample in `dir`.
QString copySample(const QTemporaryDir& dir);
// An empty database of the users' schema.
QString emptyDatabase(const QTemporaryDir& dir);

// Runs SQL through a connection of its own; returns the first column of every row.
QVariantList query(const QString& file, const QString& sql, const QVariantList& bound = {});

struct StoredRow {
    int64_t id;
    int64_t taskId;  // answers
    QByteArray stored;
};
std::vector<StoredRow> storedRows(const QString& location, const QString& table);
// Every value of every row of both tables, as text: equal before and after
// means nothing changed.
QString everything(const QString& location);

QByteArray decipher(const std::string& prefix, int32_t id, const QByteArray& stored);
QByteArray encipher(const std::string& prefix, int32_t id, const QByteArray& page);

// The sample's pages under `prefix`, laid out as the viewer writes them:
// true when every task's question and answers equal the expected files.
bool sampleReadsUnder(const QString& file, const std::string& prefix, QString* failure);
// How many non-empty pages of `file` still read under `prefix` as the same
// row of `original` does.
int pagesReadingAsBefore(const QString& file, const QString& original, const std::string& prefix);

// A page of `size` bytes of text that tells its row apart.
QByteArray madePage(int32_t id, int size);
// A database with `tasks` tasks, each with two answers, pages of `pageSize`
// bytes enciphered under `prefix`.
QString generatedDatabase(const QTemporaryDir& dir, const std::string& prefix, int tasks, int pageSize);
// Whether every page of such a database reads under `prefix`.
bool generatedReadsUnder(const QString& file, const std::string& prefix, int pageSize, QString* failure);

}  // namespace qeltest::write
