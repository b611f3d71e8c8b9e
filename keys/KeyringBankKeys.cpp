#include "keys/KeyringBankKeys.h"

#include "secrets/SecretWipe.h"

#include <QEventLoop>
#include <QProcessEnvironment>
#include <QTimer>

#include <qt6keychain/keychain.h>

namespace qel::keys {

namespace {

const QString Service = QStringLiteral("qel-viewer");
// A keyring that does not answer (a prompt nobody sees, a daemon gone) must
// not hang the program for ever.
constexpr int AnswerMilliseconds = 20000;

QString entryName(const BankId& bank, SecretKind kind) {
    return (kind == SecretKind::ContentKeyPrefix ? QStringLiteral("prefix:") : QStringLiteral("password:")) + bank.key;
}

// Runs the job to its end; false when it gave no answer in time.
bool finished(QKeychain::Job& job) {
    QEventLoop loop;
    bool done = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        done = true;
        loop.quit();
    });
    QTimer::singleShot(AnswerMilliseconds, &loop, &QEventLoop::quit);
    job.setAutoDelete(false);
    job.start();
    if (!done) loop.exec();
    return done;
}

class KeyringBankKeys : public BankKeys {
public:
    QString where() const override { return QStringLiteral("the desktop keyring (Secret Service)"); }

    std::optional<QString> find(const BankId& bank, SecretKind kind) override {
        QKeychain::ReadPasswordJob job(Service);
        job.setKey(entryName(bank, kind));
        if (!finished(job)) fail(QStringLiteral("read"));
        if (job.error() == QKeychain::EntryNotFound) return std::nullopt;
        if (job.error() != QKeychain::NoError) fail(QStringLiteral("read"), job.errorString());
        QString value = job.textData();
        return value;
    }

    void remember(const BankId& bank, SecretKind kind, const QString& value) override {
        QKeychain::WritePasswordJob job(Service);
        job.setKey(entryName(bank, kind));
        job.setTextData(value);
        if (!finished(job)) fail(QStringLiteral("kept"));
        if (job.error() != QKeychain::NoError) fail(QStringLiteral("kept"), job.errorString());
    }

    bool forget(const BankId& bank, SecretKind kind) override {
        if (!find(bank, kind)) return false;
        QKeychain::DeletePasswordJob job(Service);
        job.setKey(entryName(bank, kind));
        if (!finished(job)) fail(QStringLiteral("forgotten"));
        if (job.error() != QKeychain::NoError) fail(QStringLiteral("forgotten"), job.errorString());
        return true;
    }

private:
    [[noreturn]] void fail(const QString& what, const QString& reason = QStringLiteral("no answer in time")) const {
        throw KeyStoreError(
            QStringLiteral("The key cannot be %1 in the desktop keyring: %2").arg(what, reason).toStdString());
    }
};

}  // namespace

std::unique_ptr<BankKeys> keyringBankKeys() {
    // Without a session bus there is no keyring to ask, and asking would try
    // to start one.
    if (QProcessEnvironment::systemEnvironment().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")).isEmpty())
        return nullptr;
    QKeychain::ReadPasswordJob probe(Service);
    probe.setKey(QStringLiteral("probe"));
    if (!finished(probe)) return nullptr;
    if (probe.error() != QKeychain::NoError && probe.error() != QKeychain::EntryNotFound) return nullptr;
    return std::make_unique<KeyringBankKeys>();
}

}  // namespace qel::keys
