// A server that refuses the password: the window asks again with the server's
// message, three times in all, and keeps the password that worked for that
// server's bank (filed under its URI without any password).

#include "keys/BankKeys.h"
#include "tests/support/postgres/PgCluster.h"
#include "tests/viewer/BankCopies.h"
#include "tests/viewer/TestSupport.h"
#include "viewer/startup/ViewerSession.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace qel;
using namespace qel::settings;
using namespace qel::viewer;

using namespace qeltest;

// Starts viewer sessions on a PostgreSQL bank whose password is typed wrong before it is typed
// right. A hook stands in for the person: it feeds passwords queued in FTyped through the real
// dialog and notes its complaints in FProblems, while start-up errors gather in FErrors. One bank
// and one key store serve three sessions in turn: the first saves the password, the second starts
// from it, and the third runs after it is forgotten, so the order of the steps matters.
class ServerPasswordTest : public QObject {
    Q_OBJECT

private:
    // Declared before FCopies, which is built on it: members are destroyed in reverse order, so
    // the cluster goes last of the two.
    std::unique_ptr<PgCluster> FCluster;
    QTemporaryDir FDir;
    std::unique_ptr<BankCopies> FCopies;
    QStringList FTyped;     // passwords typed, dialog after dialog
    QStringList FProblems;  // what the dialog said after each
    QStringList FErrors;

    std::unique_ptr<ViewerSession> session(const QString& bank, std::shared_ptr<keys::BankKeys> store) {
        SettingsPlaces places;
        QDir(FDir.path()).mkpath("program");
        places.programDir = FDir.filePath("program");
        places.currentDir = FDir.path();
        places.userFile = FDir.filePath("viewer.ini");
        places.databaseArgument = bank;
        places.bankKeys = std::move(store);
        StartupHooks hooks;
        // Each password leaves FTyped before it is tried, so what remains in the list was never
        // typed. Running out counts as cancelling.
        hooks.askSecrets = [this](const SecretsRequest& request) -> std::optional<EnteredSecrets> {
            if (!request.askPassword || request.askPrefix) return std::nullopt;
            SecretsDialog dialog(request);
            while (!FTyped.isEmpty()) {
                dialog.passwordEdit()->setText(FTyped.takeFirst());
                dialog.buttons()->button(QDialogButtonBox::Ok)->click();
                if (dialog.result() == QDialog::Accepted) return dialog.entered();
                FProblems << dialog.problemLabel()->text();
                // Other refusals retry in the same dialog; this outcome gives up at once and
                // leaves the rest of FTyped unread.
                if (dialog.lastCheck().outcome == BankKeyCheck::Outcome::CannotOpen) return std::nullopt;
            }
            return std::nullopt;
        };
        hooks.showError = [this](const QString& message) { FErrors << message; };
        return std::make_unique<ViewerSession>(places, hooks);
    }

private slots:
    void initTestCase() {
        FCluster = std::make_unique<PgCluster>();
        FCopies = std::make_unique<BankCopies>(*FCluster, copySample(FDir, QStringLiteral("bank.sqlite")), FDir.path());
    }

    void askedAgainThenKept() {
        const QString bank = FCopies->fresh("postgres");
        std::shared_ptr<keys::BankKeys> store = keys::fileBankKeys(FDir.filePath("bank-keys"));
        // Stored beforehand because the hook declines a request that also asks for the prefix.
        store->remember(keys::BankId::of(bank), keys::SecretKind::ContentKeyPrefix, demoPrefix());

        FTyped = {"not it", FCluster->superPassword()};
        auto first = session(bank, store);
        QVERIFY2(first->start(), qPrintable(FErrors.join('\n')));
        QCOMPARE(FProblems.size(), 1);
        QVERIFY2(FProblems[0].contains("password", Qt::CaseInsensitive), qPrintable(FProblems[0]));
        QVERIFY(!FProblems[0].contains("not it"));
        QCOMPARE(store->find(keys::BankId::of(bank), keys::SecretKind::DatabasePassword),
                 std::optional<QString>(FCluster->superPassword()));
        first.reset();

        // Kept: not asked again.
        auto second = session(bank, store);
        // FTyped is already empty, so a question would be answered with nothing; starting shows
        // that the stored password was used.
        QVERIFY(second->start());
        QVERIFY(FTyped.isEmpty());
        second.reset();

        // Three refusals end it with the server's message.
        store->forget(keys::BankId::of(bank), keys::SecretKind::DatabasePassword);
        FProblems.clear();
        // The fourth password is right but must stay in the list, which proves that nobody asked a
        // fourth time.
        FTyped = {"one", "two", "three", FCluster->superPassword()};
        auto third = session(bank, store);
        QVERIFY(!third->start());
        QCOMPARE(FTyped, QStringList{FCluster->superPassword()});
        QCOMPARE(third->exitStatus(), int(StartupDatabaseError));
        // With no error recorded, value(0) gives an empty string, so the check fails instead of
        // reading past the list.
        QVERIFY2(FErrors.value(0).contains("password", Qt::CaseInsensitive), qPrintable(FErrors.join('\n')));
    }
};

QEL_VIEWER_TEST_MAIN(ServerPasswordTest)
#include "tst_server_password.moc"
