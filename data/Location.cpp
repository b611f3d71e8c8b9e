#include "data/Location.h"

#include <QRegularExpression>

namespace qel::data {

namespace {
// RFC 3986 scheme, then "://". A Windows-style "C:/..." or a plain path never matches.
const QRegularExpression UriPattern(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*)://"));
}  // namespace

bool isUriLocation(const QString& location) {
    return UriPattern.match(location).hasMatch();
}

QString uriScheme(const QString& location) {
    const QRegularExpressionMatch match = UriPattern.match(location);
    return match.hasMatch() ? match.captured(1).toLower() : QString();
}

QString displayLocation(const QString& location) {
    if (!isUriLocation(location)) return location;
    // Whatever the URI holds after "user:" up to "@" in its authority is a password.
    static const QRegularExpression password(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*://[^/?#@:]*):[^/?#@]*@"));
    static const QRegularExpression passwordParameter(QStringLiteral("([?&]password=)[^&#]*"),
                                                      QRegularExpression::CaseInsensitiveOption);
    QString shown = location;
    shown.replace(password, QStringLiteral("\\1@"));
    shown.replace(passwordParameter, QStringLiteral("\\1(hidden)"));
    return shown;
}

QString locationWithoutPassword(const QString& location) {
    if (!isUriLocation(location)) return location;
    static const QRegularExpression password(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*://[^/?#@:]*):[^/?#@]*@"));
    static const QRegularExpression passwordParameter(QStringLiteral("([?&])password=[^&#]*&?"),
                                                      QRegularExpression::CaseInsensitiveOption);
    QString kept = location;
    kept.replace(password, QStringLiteral("\\1@"));
    kept.replace(passwordParameter, QStringLiteral("\\1"));
    if (kept.endsWith(QLatin1Char('?')) || kept.endsWith(QLatin1Char('&'))) kept.chop(1);
    return kept;
}

}  // namespace qel::data
