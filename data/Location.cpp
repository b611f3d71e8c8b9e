#include "data/Location.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QStringList>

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

namespace {
// A query parameter's name as the PostgreSQL library reads it: percent-decoded,
// so "pass%77ord" names the password too.
bool isPasswordParameter(QStringView parameter) {
    const QStringView name = parameter.left(parameter.indexOf(u'='));
    return QString::fromUtf8(QByteArray::fromPercentEncoding(name.toUtf8()))
               .compare(QLatin1String("password"), Qt::CaseInsensitive) == 0;
}
}  // namespace

QString displayLocation(const QString& location) {
    if (!isUriLocation(location)) return location;
    // Whatever the URI holds after "user:" up to "@" in its authority is a password.
    static const QRegularExpression password(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*://[^/?#@:]*):[^/?#@]*@"));
    QString shown = location;
    shown.replace(password, QStringLiteral("\\1@"));
    const qsizetype query = shown.indexOf(u'?');
    if (query < 0) return shown;
    QStringList parameters = shown.mid(query + 1).split(u'&');
    for (QString& parameter : parameters)
        if (isPasswordParameter(parameter))
            parameter = parameter.left(parameter.indexOf(u'=') + 1) + QStringLiteral("(hidden)");
    return shown.left(query + 1) + parameters.join(u'&');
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
