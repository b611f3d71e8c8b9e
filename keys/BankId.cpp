#include "keys/BankKeys.h"

#include "data/Location.h"

#include <QFileInfo>
#include <QUrl>

namespace qel::keys {

using namespace qel::data;

BankId BankId::of(const QString& location) {
    if (isUriLocation(location)) {
        // Filed without the password, so that a bank is one bank whichever way
        // the user gave its password.
        const QString key = locationWithoutPassword(location);
        const QUrl url(key);
        QString database = url.path();
        while (database.startsWith('/')) database.remove(0, 1);
        QString server = url.host();
        if (url.port() > 0) server += QStringLiteral(":%1").arg(url.port());
        const QString shown = server.isEmpty() || database.isEmpty() ? displayLocation(location)
                                                                     : QStringLiteral("%1 on %2").arg(database, server);
        return {key, shown};
    }
    // One file is one bank whatever link or relative path reached it.
    const QFileInfo info(location);
    const QString canonical = info.canonicalFilePath();
    return {canonical.isEmpty() ? info.absoluteFilePath() : canonical, info.fileName()};
}

}  // namespace qel::keys
