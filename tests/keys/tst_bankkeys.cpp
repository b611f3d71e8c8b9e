// Each bank's keys: kept for that bank alone, under its identity, in the
// store the program is given (QEL_TEST_KEY_STORE says which: the keyring
// under a throwaway Secret Service, or the owner-only file without one).

#include "keys/BankKeys.h"
#include "tests/support/QtFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace qel;
using namespace qel::keys;

using qeltest::readFile;
using qeltest::thrownMessage;
using qeltest::writeFile;

namespace {

const QString PrefixA = QStringLiteral("AAAAbbbbCCCCddddEEEEffffGGGGhhhh");
const QString PrefixB = QStringLiteral("0123456789abcdef0123456789ABCDEF");

}  // namespace

class TestBankKeys : public QObject {
    Q_OBJECT

private slots:
    void banksAreFiledUnderTheirIdentity() {
        QTemporaryDir dir;
        const QString bank = dir.filePath("one.sqlite");
        QVERIFY(writeFile(bank, "x"));
        QVERIFY(QFile::link(bank, dir.filePath("link.sqlite")));
        QCOMPARE(BankId::of(dir.filePath("link.sqlite")).key, BankId::of(bank).key);
        QCOMPARE(BankId::of(bank).shown, QStringLiteral("one.sqlite"));
        const BankId server = BankId::of("postgresql://ann:s3cret@db.example:5433/bank?sslmode=require");
        QVERIFY(!server.key.contains("s3cret"));
        QCOMPARE(server.key, BankId::of("postgresql://ann@db.example:5433/bank?sslmode=require").key);
        QCOMPARE(server.shown, QStringLiteral("bank on db.example:5433"));
    }

    void theStoreKeepsEachBanksSecretsApart() {
        QTemporaryDir dir;
        const QString path = dir.filePath("config/qel-viewer/bank-keys");
        const bool keyring = qEnvironmentVariable("QEL_TEST_KEY_STORE") == "keyring";
        const BankId a{dir.filePath("a.sqlite"), "a.sqlite"};
        const BankId b{dir.filePath("b\tb.sqlite"), "b"};
        {
            auto keys = openBankKeys(path);
            QVERIFY2(keys->where().contains(keyring ? "keyring" : path), qPrintable(keys->where()));
            QVERIFY(!keys->find(a, SecretKind::ContentKeyPrefix));
            keys->remember(a, SecretKind::ContentKeyPrefix, PrefixA);
            keys->remember(b, SecretKind::ContentKeyPrefix, PrefixB);
            keys->remember(b, SecretKind::DatabasePassword, QStringLiteral("pä\nss"));
            keys->remember(a, SecretKind::ContentKeyPrefix, PrefixB);  // replaced, not added
        }
        if (keyring) {
            QVERIFY(!QFile::exists(path));
        } else {
            struct stat info {};
            QCOMPARE(stat(QFile::encodeName(path).constData(), &info), 0);
            QCOMPARE(info.st_mode & 0777, mode_t(0600));
            // Nothing in it a grep for the secrets would find.
            QVERIFY(!readFile(path).contains(PrefixB.toUtf8()));
        }

        auto keys = openBankKeys(path);
        QCOMPARE(keys->find(a, SecretKind::ContentKeyPrefix), std::optional<QString>(PrefixB));
        QCOMPARE(keys->find(b, SecretKind::ContentKeyPrefix), std::optional<QString>(PrefixB));
        QCOMPARE(keys->find(b, SecretKind::DatabasePassword), std::optional<QString>("pä\nss"));
        QVERIFY(!keys->find(a, SecretKind::DatabasePassword));
        QVERIFY(keys->forget(a, SecretKind::ContentKeyPrefix));
        QVERIFY(!keys->forget(a, SecretKind::ContentKeyPrefix));
        QVERIFY(!keys->find(a, SecretKind::ContentKeyPrefix));
        QCOMPARE(keys->find(b, SecretKind::ContentKeyPrefix), std::optional<QString>(PrefixB));
    }

    void aFileOthersMayReadIsRefused() {
        QTemporaryDir dir;
        const QString path = dir.filePath("bank-keys");
        const BankId a{dir.filePath("a.sqlite"), "a.sqlite"};
        fileBankKeys(path)->remember(a, SecretKind::ContentKeyPrefix, PrefixA);
        QVERIFY(QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ReadOther));
        auto keys = fileBankKeys(path);
        QVERIFY(
            thrownMessage<KeyStoreError>([&] { keys->find(a, SecretKind::ContentKeyPrefix); }).contains("chmod 600"));
        QVERIFY(thrownMessage<KeyStoreError>([&] {
                    keys->remember(a, SecretKind::ContentKeyPrefix, PrefixB);
                }).contains(path));
    }

    void aDamagedLineIsNamed() {
        QTemporaryDir dir;
        const QString path = dir.filePath("bank-keys");
        QVERIFY(writeFile(path, "# comment\nprefix only-two-fields\n"));
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QVERIFY(thrownMessage<KeyStoreError>([&] {
                    fileBankKeys(path)->find(BankId{"x", "x"}, SecretKind::ContentKeyPrefix);
                }).contains("line 2"));
    }
};

QTEST_GUILESS_MAIN(TestBankKeys)
#include "tst_bankkeys.moc"
