/*
 * Decides the content key prefix of a bank about to be made and stores it once the bank exists.
 * prefixForNewBank takes the prefix from the settings when one is set and draws 32 random
 * characters otherwise. The caller then makes the bank and passes the same QelSecrets to
 * keepPrefixOfNewBank, which stores the prefix under the bank's location and fills in
 * prefixSource. Until that second call prefixSource is not set here.
 */
#include "cli/NewBankPrefix.h"

#include "keys/BankKeys.h"
#include "rtl/SecureWipe.h"
#include "secrets/SecretWipe.h"
#include "settings/Settings.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <memory>

using namespace qel::settings;

namespace qel {

namespace {

// Letters and digits only: 32 of them carry 190 bits, and no quoting is
// needed wherever the prefix is kept.
std::string freshPrefix() {
    static const char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    constexpr unsigned Letters = sizeof(Alphabet) - 1;
    std::string prefix;
    unsigned char pool[64];
    // A pass draws up to 64 bytes for 32 characters, and 256 / 62 * 62 = 248 makes bytes 248 to
    // 255 drop out. Byte 100, for example, gives 100 % 62 = 38, the letter m. A short or
    // interrupted read only leads to another pass.
    while (prefix.size() < 32) {
        ssize_t got = getrandom(pool, sizeof pool, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0)
            throw SettingsError(
                QStringLiteral("Cannot draw a fresh ContentKeyPrefix from the system's random source: %1")
                    .arg(QString::fromLocal8Bit(std::strerror(errno))));
        // Only bytes below a multiple of the alphabet's size, so that every letter is as likely.
        for (ssize_t i = 0; i < got && prefix.size() < 32; ++i)
            if (pool[i] < (256 / Letters) * Letters) prefix += Alphabet[pool[i] % Letters];
    }
    WipeBytes(pool, 0, sizeof pool);
    return prefix;
}

}  // namespace

QelSecrets prefixForNewBank() {
    const SecretSettings settings = readSecretSettings(SettingsPlaces::fromSystem());
    QelSecrets secrets;
    if (settings.contentKeyPrefix) {
        checkContentKeyPrefix(*settings.contentKeyPrefix, settings.prefixSource);
        secrets.contentKeyPrefix = settings.contentKeyPrefix->toLatin1().toStdString();
    } else {
        secrets.contentKeyPrefix = freshPrefix();
    }
    return secrets;
}

void keepPrefixOfNewBank(const QString& location, QelSecrets& secrets) {
    const std::unique_ptr<keys::BankKeys> store = keys::openBankKeys(keys::defaultFallbackFile());
    const keys::BankId bank = keys::BankId::of(location);
    QString kept = QString::fromLatin1(secrets.contentKeyPrefix.c_str());
    try {
        store->remember(bank, keys::SecretKind::ContentKeyPrefix, kept);
    } catch (const keys::KeyStoreError& e) {
        // The copy is wiped here too, because the throw skips the wipe after the block.
        wipeSecret(kept);
        throw SettingsError(QStringLiteral("Cannot keep the content key prefix of %1: %2")
                                .arg(bank.shown, QString::fromUtf8(e.what())));
    }
    wipeSecret(kept);
    secrets.prefixSource = QStringLiteral("the key kept for %1 in %2").arg(bank.shown, store->where());
}

}  // namespace qel
