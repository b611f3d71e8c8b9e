#include "data/Location.h"

#include "rtl/SecureWipe.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QStringList>

#include <libpq-fe.h>

#include <cstring>

namespace qel::data {

namespace {
// RFC 3986 scheme, then "://". A Windows-style "C:/..." or a plain path never matches.
const QRegularExpression UriPattern(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*)://"));
const QString HiddenUri = QStringLiteral("://(URI not shown)");
}  // namespace

bool isUriLocation(const QString& location) {
    return UriPattern.match(location).hasMatch();
}

QString uriScheme(const QString& location) {
    const QRegularExpressionMatch match = UriPattern.match(location);
    return match.hasMatch() ? match.captured(1).toLower() : QString();
}

namespace {

bool isPostgresUri(const QString& location) {
    const QString scheme = uriScheme(location);
    return scheme == QLatin1String("postgresql") || scheme == QLatin1String("postgres");
}

bool isSecretKeyword(const char* keyword) {
    return QByteArray(keyword).toLower().contains("password");
}

// libpq's reading of a URI; its secrets are overwritten before the memory goes back.
class ParsedUri {
public:
    explicit ParsedUri(const QString& location) {
        QByteArray text = location.toUtf8();
        char* error = nullptr;
        FOptions = PQconninfoParse(text.constData(), &error);
        WipeBytes(text.data(), 0, size_t(text.size()));
        if (error) {
            FError = QString::fromUtf8(error).trimmed();
            WipeBytes(error, 0, std::strlen(error));
            PQfreemem(error);
        } else if (!FOptions) {
            FError = QStringLiteral("out of memory");
        }
    }
    ~ParsedUri() {
        if (!FOptions) return;
        for (PQconninfoOption* option = FOptions; option->keyword; ++option)
            if (option->val && isSecretKeyword(option->keyword)) WipeBytes(option->val, 0, std::strlen(option->val));
        PQconninfoFree(FOptions);
    }
    ParsedUri(const ParsedUri&) = delete;
    ParsedUri& operator=(const ParsedUri&) = delete;

    const PQconninfoOption* options() const { return FOptions; }
    // libpq's message quotes the URI or the piece it stopped at, which may be
    // the password: only what comes before the quote is kept.
    QString problem() const {
        QString reason = FError;
        for (const QLatin1String quote : {QLatin1String(": \""), QLatin1String(" after \"")}) {
            const qsizetype at = reason.indexOf(quote);
            if (at >= 0) reason.truncate(at);
        }
        return reason.replace(QLatin1Char('\n'), QStringLiteral("; "));
    }
    // Read, but not as its writer meant: a port that is no number or an "@"
    // in the path is a password libpq took for a host and port and a database
    // name (one holding "/"), and would show in them.
    bool misread(const QString& location) const {
        static const QRegularExpression ports(QStringLiteral("^[0-9,]*$"));
        for (const PQconninfoOption* option = FOptions; option->keyword; ++option)
            if (qstrcmp(option->keyword, "port") == 0 && option->val &&
                !ports.match(QString::fromUtf8(option->val)).hasMatch())
                return true;
        const QString rest = location.mid(location.indexOf(QLatin1String("://")) + 3);
        const qsizetype path = rest.indexOf(u'/');
        return path >= 0 && rest.left(rest.indexOf(u'?')).indexOf(u'@', path) >= 0;
    }

private:
    PQconninfoOption* FOptions = nullptr;
    QString FError;
};

// The bytes as libpq read them, whatever their encoding.
QString encoded(const char* value) {
    return QString::fromLatin1(QByteArray(value).toPercentEncoding());
}

// A host written in the authority as it is: a name or an IPv4 or IPv6 address,
// one of them. Lists and socket folders go into the query.
bool plainHost(const QByteArray& host) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9._:-]+$"));
    return plain.match(QString::fromLatin1(host)).hasMatch();
}

// The URI again from what libpq read, without its secrets: it means to libpq
// what the user's meant, less the secrets.
QString rebuilt(const QString& scheme, const PQconninfoOption* options) {
    QByteArray user, host, port, dbname;
    QStringList query;
    for (const PQconninfoOption* option = options; option->keyword; ++option) {
        if (!option->val || !*option->val || isSecretKeyword(option->keyword)) continue;
        const QByteArray keyword(option->keyword);
        if (keyword == "user")
            user = option->val;
        else if (keyword == "host")
            host = option->val;
        else if (keyword == "port")
            port = option->val;
        else if (keyword == "dbname")
            dbname = option->val;
        else
            query << QString::fromLatin1(keyword) + u'=' + encoded(option->val);
    }
    QString uri = scheme + QStringLiteral("://");
    if (!user.isEmpty()) uri += encoded(user.constData()) + u'@';
    const bool inAuthority = plainHost(host) && !port.contains(',');
    if (inAuthority) {
        uri += host.contains(':') ? u'[' + QString::fromLatin1(host) + u']' : QString::fromLatin1(host);
        if (!port.isEmpty()) uri += u':' + QString::fromLatin1(port);
    } else {
        if (!host.isEmpty()) query.prepend(QStringLiteral("host=") + encoded(host.constData()));
        if (!port.isEmpty()) query.prepend(QStringLiteral("port=") + encoded(port.constData()));
    }
    uri += u'/';
    if (!dbname.isEmpty()) uri += encoded(dbname.constData());
    if (!query.isEmpty()) uri += u'?' + query.join(u'&');
    return uri;
}

// Another scheme's URI: nothing of its user information (all up to the last
// "@", a password may hold "/" or "?") and none of its query.
QString withoutUserOrQuery(const QString& location, const QString& scheme) {
    QString rest = location.mid(scheme.size() + 3);
    const qsizetype at = rest.lastIndexOf(u'@');
    if (at >= 0) rest = rest.mid(at + 1);
    const qsizetype query = rest.indexOf(QRegularExpression(QStringLiteral("[?#]")));
    if (query >= 0) rest.truncate(query);
    return scheme + QStringLiteral("://") + rest;
}

}  // namespace

QString displayLocation(const QString& location) {
    if (!isUriLocation(location)) return location;
    const QString scheme = uriScheme(location);
    if (!isPostgresUri(location)) return withoutUserOrQuery(location, scheme);
    const ParsedUri parsed(location);
    return parsed.options() && !parsed.misread(location) ? rebuilt(scheme, parsed.options()) : scheme + HiddenUri;
}

QString locationWithoutPassword(const QString& location) {
    if (!isUriLocation(location)) return location;
    const QString scheme = uriScheme(location);
    if (!isPostgresUri(location)) return withoutUserOrQuery(location, scheme);
    const ParsedUri parsed(location);
    return parsed.options() && !parsed.misread(location) ? rebuilt(scheme, parsed.options()) : QString();
}

QString postgresUriProblem(const QString& location) {
    if (!isPostgresUri(location)) return QStringLiteral("not a PostgreSQL URI");
    const ParsedUri parsed(location);
    return parsed.options() ? QString() : parsed.problem();
}

bool uriCarriesPassword(const QString& location) {
    const ParsedUri parsed(location);
    if (!parsed.options()) return false;
    for (const PQconninfoOption* option = parsed.options(); option->keyword; ++option)
        if (qstrcmp(option->keyword, "password") == 0 && option->val && *option->val) return true;
    return false;
}

}  // namespace qel::data
