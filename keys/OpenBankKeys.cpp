#include "keys/BankKeys.h"

#include <QDir>
#include <QStandardPaths>

namespace qel::keys {

std::unique_ptr<BankKeys> openBankKeys(const QString& fallbackFile) {
    return fileBankKeys(fallbackFile);
}

QString defaultFallbackFile() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("qel-viewer/bank-keys"));
}

}  // namespace qel::keys
