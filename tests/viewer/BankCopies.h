#pragma once
// Fresh copies of one SQLite bank for the window's tests on both engines: a
// file beside it, or a database of its own on the throwaway cluster.

#include "tests/support/postgres/PgCluster.h"

#include <QString>

namespace qeltest {

class BankCopies {
public:
    // `bankFile` is copied into `directory` or imported onto `cluster`.
    BankCopies(PgCluster& cluster, QString bankFile, QString directory);

    // A new copy for "sqlite" (a file, owner-only) or "postgres" (its URI).
    QString fresh(const QString& engine);
    static bool isServer(const QString& bank) { return bank.startsWith(QStringLiteral("postgresql:")); }
    // How many copies were made (names for further objects of a test).
    int count() const { return FCopies; }
    // A test's data column "engine" with both engines' rows.
    static void addEngineRows();

private:
    PgCluster& FCluster;
    QString FBankFile;
    QString FDirectory;
    int FCopies = 0;
};

}  // namespace qeltest
