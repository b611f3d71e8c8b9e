/*
 * Makes numbered copies of one SQLite bank, so that a test can run on either engine with data of
 * its own: the same counter names a copied file or a new database filled by an import.
 */
#include "tests/viewer/BankCopies.h"

#include "import/Importer.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace qeltest;

namespace qeltest {

using namespace qel;

BankCopies::BankCopies(PgCluster& cluster, QString bankFile, QString directory)
    : FCluster(cluster), FBankFile(std::move(bankFile)), FDirectory(std::move(directory)) {}

QString BankCopies::fresh(const QString& engine) {
    // Counted up before use and shared by both engines: the first copy is bank_1, whichever engine
    // asks for it.
    const QString name = QStringLiteral("bank_%1").arg(++FCopies);
    if (engine == QStringLiteral("sqlite")) {
        const QString file = QDir(FDirectory).filePath(name + QStringLiteral(".sqlite"));
        if (!QFile::copy(FBankFile, file)) qFatal("cannot copy the bank");
        // QFile::copy carries the source's permissions over, so the copy of a read-only bank would
        // be read-only too.
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return file;
    }
    FCluster.createDatabase(name);
    const QString uri = FCluster.socketUri(name);
    importDatabase(FBankFile, QString(), uri, FCluster.superPassword(), {});
    return uri;
}

void BankCopies::addEngineRows() {
    QTest::addColumn<QString>("engine");
    QTest::newRow("sqlite") << "sqlite";
    QTest::newRow("postgres") << "postgres";
}

}  // namespace qeltest
