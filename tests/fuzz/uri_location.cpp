// A location as messages show it and as the recent banks keep it, on any text
// (and on any text after "postgresql://"): what is kept of a PostgreSQL URI is
// what libpq reads in it less every secret, reads the same again and carries
// no parameter naming a password; a URI that cannot be read that way is shown
// as its scheme alone and not kept; another scheme's URI keeps no user
// information and no query. libpq's reason for refusing a URI never quotes it.

#include <QByteArray>
#include <QMap>
#include <QString>

#include <libpq-fe.h>

#include "data/Location.h"
#include "tests/fuzz/FuzzCheck.h"

using namespace qel::data;

namespace {

// What libpq reads, every keyword set; `readable` false when it reads nothing.
QMap<QByteArray, QByteArray> read(const QString& uri, bool& readable) {
    QMap<QByteArray, QByteArray> values;
    PQconninfoOption* options = PQconninfoParse(uri.toUtf8().constData(), nullptr);
    readable = options != nullptr;
    if (!options) return values;
    for (PQconninfoOption* option = options; option->keyword; ++option)
        if (option->val && *option->val) values[option->keyword] = option->val;
    PQconninfoFree(options);
    return values;
}

void check(const QString& location) {
    const QString shown = displayLocation(location);
    const QString kept = locationWithoutPassword(location);
    if (!isUriLocation(location)) {
        FUZZ_CHECK(shown == location && kept == location);
        return;
    }
    const QString scheme = uriScheme(location);
    if (scheme != QLatin1String("postgresql") && scheme != QLatin1String("postgres")) {
        FUZZ_CHECK(shown == kept);
        const QString rest = kept.mid(scheme.size() + 3);
        FUZZ_CHECK(!rest.contains(u'@') && !rest.contains(u'?') && !rest.contains(u'#'));
        return;
    }
    bool readable = false;
    QMap<QByteArray, QByteArray> expected = read(location, readable);
    const QString problem = postgresUriProblem(location);
    FUZZ_CHECK(readable == problem.isEmpty());
    const QString rest = location.mid(scheme.size() + 3);
    FUZZ_CHECK(rest.size() < 8 || !problem.contains(rest));
    if (kept.isEmpty()) {
        FUZZ_CHECK(shown == scheme + QStringLiteral("://(URI not shown)"));
        return;
    }
    FUZZ_CHECK(readable && shown == kept);
    for (auto value = expected.begin(); value != expected.end();)
        value = value.key().toLower().contains("password") ? expected.erase(value) : value + 1;
    bool again = false;
    FUZZ_CHECK(read(kept, again) == expected && again);
    FUZZ_CHECK(locationWithoutPassword(kept) == kept);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    check(text);
    check(QStringLiteral("postgresql://") + text);
    return 0;
}
