/*
 * Reads a whole Jet file into a shared, constant snapshot on construction and answers from it
 * afterwards. Each opened store shares ownership of the snapshot, so it can go on reading after
 * close(), which gives up only this object's share. From then on openTable() and tableNames()
 * throw.
 */
#include "data/jet/JetSnapshotDatabase.h"

#include <QFile>

#include "data/DataError.h"
#include "data/jet/JetRowStore.h"
#include "jet/JetDatabase.h"
#include "jet/JetError.h"
#include "jet/JetSnapshot.h"
#include "rtl/SecureWipe.h"
#include "secrets/SecretWipe.h"

namespace qel::data {

namespace {

// The password's UTF-8 bytes, overwritten as soon as they have been used.
struct PasswordCopy {
    std::string text;
    explicit PasswordCopy(const QString& password) : text(utf8Secret(password)) {}
    ~PasswordCopy() { WipeText(text); }
    PasswordCopy(const PasswordCopy&) = delete;
    PasswordCopy& operator=(const PasswordCopy&) = delete;
};

}  // namespace

JetSnapshotDatabase::JetSnapshotDatabase(const QString& path, const QString& password) : FPath(path) {
    try {
        // Lives inside the try block, so it is wiped on success and, when opening throws, before
        // the handler below runs.
        const PasswordCopy copy(password);
        FSnapshot =
            std::make_shared<const JetSnapshot>(openJetDatabase(QFile::encodeName(path).toStdString(), copy.text));
    } catch (const EJetError& e) {
        // Callers of the data layer expect DataError, so the Jet reader's own exception stops here
        // with its message kept.
        throw DataError(QString::fromStdString(e.Message()));
    }
}

JetSnapshotDatabase::~JetSnapshotDatabase() = default;

std::unique_ptr<RowStore> JetSnapshotDatabase::openTable(const QString& name) {
    if (!FSnapshot) throw DataError(QStringLiteral("The database %1 is closed").arg(FPath));
    const JetTable* table = FSnapshot->findTable(name.toStdString());
    if (!table) throw DataError(QStringLiteral("The database %1 has no table \"%2\"").arg(FPath, name));
    // The table lies inside the snapshot, so the shared pointer goes along to keep the reference
    // valid.
    return std::make_unique<JetRowStore>(FSnapshot, *table, FPath);
}

QStringList JetSnapshotDatabase::tableNames() {
    if (!FSnapshot) throw DataError(QStringLiteral("The database %1 is closed").arg(FPath));
    QStringList names;
    for (const JetTable& table : FSnapshot->tables) names << QString::fromStdString(table.name);
    return names;
}

void JetSnapshotDatabase::close() {
    FSnapshot.reset();
}

}  // namespace qel::data
