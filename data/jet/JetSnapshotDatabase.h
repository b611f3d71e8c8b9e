#pragma once
// A Jet file as a Database: every user table read once, at open, into an
// in-memory snapshot; the file is never written and not kept open.

#include <memory>

#include "data/Database.h"

namespace qel {
struct JetSnapshot;
}  // namespace qel

namespace qel::data {

class JetSnapshotDatabase : public Database {
public:
    // Throws DataError naming the file and the fault (wrong password, damage...).
    JetSnapshotDatabase(const QString& path, const QString& password);
    ~JetSnapshotDatabase() override;

    QString engineName() const override { return QStringLiteral("Jet"); }
    QString filePath() const override { return FPath; }
    std::unique_ptr<RowStore> openTable(const QString& name) override;
    QStringList tableNames() override;
    void close() override;

private:
    QString FPath;
    std::shared_ptr<const JetSnapshot> FSnapshot;  // shared with the stores; null once closed
};

}  // namespace qel::data
