#include "cli/NewBankPrefix.h"

#include "rtl/SecureWipe.h"
#include "secrets/SecretWipe.h"
#include "settings/Settings.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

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
        secrets.prefixSource = settings.prefixSource;
        return secrets;
    }
    secrets.contentKeyPrefix = freshPrefix();
    const QString userFile = SettingsPlaces::fromSystem().userFile;
    QString kept = QString::fromLatin1(secrets.contentKeyPrefix.c_str());
    rememberSettings(userFile, kept, std::nullopt);
    wipeSecret(kept);
    secrets.prefixSource = userFile;
    return secrets;
}

}  // namespace qel
