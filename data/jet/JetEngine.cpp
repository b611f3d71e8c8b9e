#include "data/jet/JetEngine.h"

#include <QFile>

#include "data/jet/JetSnapshotDatabase.h"
#include "jet/JetDatabase.h"
#include "jet/JetHeader.h"

namespace qel::data {

DatabaseEngine jetDatabaseEngine() {
    DatabaseEngine e;
    e.name = QStringLiteral("Jet");
    // The later ACE format is recognised too, so that its message says what it is.
    e.recognises = [](const QByteArray& head) {
        return jetFileKind(reinterpret_cast<const uint8_t*>(head.constData()), size_t(head.size())) !=
               JetFileKind::Other;
    };
    e.needsPassword = [](const QString& path) { return jetFileHasPassword(QFile::encodeName(path).toStdString()); };
    e.open = [](const QString& path, const QString& password) -> std::unique_ptr<Database> {
        return std::make_unique<JetSnapshotDatabase>(path, password);
    };
    return e;
}

}  // namespace qel::data
