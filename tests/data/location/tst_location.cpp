// A URI as messages show it and as the list of recent banks keeps it: libpq
// decides what the password is, so a password holding "#", "?", "/" or "@" and
// every parameter naming a password stay out of both, and what is kept means
// the same to libpq as what was given, less the secrets.

#include "data/Location.h"

#include <QMap>
#include <QTest>

#include <libpq-fe.h>

using namespace qel::data;

namespace {

// libpq's reading of a URI, every keyword it set.
QMap<QString, QString> read(const QString& uri) {
    QMap<QString, QString> values;
    PQconninfoOption* options = PQconninfoParse(uri.toUtf8().constData(), nullptr);
    if (!options) return values;
    for (PQconninfoOption* option = options; option->keyword; ++option)
        if (option->val && *option->val) values[option->keyword] = QString::fromUtf8(option->val);
    PQconninfoFree(options);
    return values;
}

}  // namespace

class TestLocation : public QObject {
    Q_OBJECT

private slots:
    void secretsNeverShownOrKept_data() {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("shown");  // empty: only checked for the secret
        QTest::addColumn<QString>("secret");

        QTest::newRow("plain") << "postgresql://someone@db.example:5433/bank?sslmode=require"
                               << "postgresql://someone@db.example:5433/bank?sslmode=require"
                               << "";
        QTest::newRow("password with #") << "postgresql://u:pa#Sup3r@db.example/bank"
                                         << "postgresql://u@db.example/bank"
                                         << "Sup3r";
        QTest::newRow("password with ?") << "postgresql://u:pa?Sup3r=1@db.example/bank"
                                         << "postgresql://u@db.example/bank"
                                         << "Sup3r";
        QTest::newRow("password with / and %40") << "postgres://u:a/b%40Sup3r@db.example/bank"
                                                 << "postgres://(URI not shown)"
                                                 << "Sup3r";
        QTest::newRow("sslpassword") << "postgresql://u@db.example/bank?sslmode=verify-full&sslpassword=K3yPass"
                                     << "postgresql://u@db.example/bank?sslmode=verify-full"
                                     << "K3yPass";
        QTest::newRow("encoded names") << "postgresql://u@db.example/bank?pass%77ord=Sup3r&ssl%70assword=K3y"
                                       << "postgresql://u@db.example/bank"
                                       << "Sup3r";
        QTest::newRow("unreadable") << "postgresql://u@db.example/bank?password=Sup3r%zzX"
                                    << "postgresql://(URI not shown)"
                                    << "Sup3r";
        QTest::newRow("hosts and socket") << "postgresql://u:Sup3r@h1:5432,h2:5433/bank?host=/run/pg"
                                          << ""
                                          << "Sup3r";
        QTest::newRow("other scheme") << "mysql://u:a/b?Sup3r@db.example/bank?password=Sup3r"
                                      << "mysql://db.example/bank"
                                      << "Sup3r";
        QTest::newRow("file path") << "/banks/a@b?c.sqlite"
                                   << "/banks/a@b?c.sqlite"
                                   << "";
    }
    void secretsNeverShownOrKept() {
        QFETCH(QString, location);
        QFETCH(QString, shown);
        QFETCH(QString, secret);
        const QString displayed = displayLocation(location);
        const QString kept = locationWithoutPassword(location);
        if (!shown.isEmpty()) QCOMPARE(displayed, shown);
        if (!secret.isEmpty()) {
            QVERIFY2(!displayed.contains(secret), qPrintable(displayed));
            QVERIFY2(!kept.contains(secret), qPrintable(kept));
            QVERIFY(!postgresUriProblem(location).contains(secret));
        }
        // What is kept is what libpq read, less the secrets, and reads the same again.
        if (uriScheme(location).startsWith(QLatin1String("postgres")) && !kept.isEmpty()) {
            QMap<QString, QString> expected = read(location);
            expected.remove("password");
            expected.remove("sslpassword");
            QCOMPARE(read(kept), expected);
            QCOMPARE(locationWithoutPassword(kept), kept);
        }
    }

    // The library's complaint quotes the URI; only its reason is kept.
    void problemWithoutTheUri() {
        const QString problem = postgresUriProblem("postgresql://u:Sup3r@[::1/bank");
        QVERIFY(!problem.isEmpty());
        QVERIFY2(!problem.contains("Sup3r"), qPrintable(problem));
        QVERIFY(postgresUriProblem("postgresql://u@db.example/bank").isEmpty());
        QVERIFY(uriCarriesPassword("postgresql://u:pa#ss@db.example/bank"));
        QVERIFY(uriCarriesPassword("postgresql://u@db.example/bank?password=x"));
        QVERIFY(!uriCarriesPassword("postgresql://u@db.example/bank?sslpassword=x"));
    }
};

QTEST_GUILESS_MAIN(TestLocation)
#include "tst_location.moc"
