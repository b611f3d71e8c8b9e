#include "keys/BankKeys.h"

#include "keys/KeyringBankKeys.h"

#include <QDir>
#include <QStandardPaths>

namespace qel::keys {

std::unique_ptr<BankKeys> openBankKeys(const QString& fallbackFile) {
    if (auto keyring = keyringBankKeys()) return keyring;
    return fileBankKeys(fallbackFile);
}

QString defaultFallbackFile() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("qel-viewer/bank-keys"));
}

}  // namespace qel::keys
