// Each bank's own key in one window: asked for by the bank's name, judged on
// the bank before it is shown, remembered for that bank alone (in the store
// the test runs with: the keyring under a throwaway Secret Service, or the
// owner-only file), and a refused password asked again.

#include "data/engines/DatabaseOpener.h"
#include "keys/BankKeys.h"
#include "pagewrite/Rekey.h"
#include "tests/viewer/TestSupport.h"
#include "viewer/Unit1.h"
#include "viewer/dataset/Table.h"
#include "viewer/startup/ViewerSession.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace qel;
using namespace qel::settings;
using namespace qel::viewer;

using namespace qeltest;

namespace {

const QString PrefixB = QStringLiteral("Bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb2");
const QString WrongPrefix = QStringLiteral("ZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ");

QByteArray firstExpectedPage() {
    QFile file(expectedPage(1, "ques"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QString jetSample() {
    return QStringLiteral(QEL_TEST_DATA_DIR "/jet/sample.mdb");
}

}  // namespace

class BankKeysTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> FDir;
    SettingsPlaces FPlaces;
    QString FBankA, FBankB;
    QStringList FErrors;
    QStringList FNotes;
    // What the user types, dialog after dialog: a prefix or a password each.
    QStringList FTyped;
    QStringList FAskedFor;  // the banks the dialogs named
    QStringList FProblems;  // what the dialogs said
    bool FAnywayOffered = false;
    std::unique_ptr<ViewerSession> FSession;

    // A user at the real dialog: types the next answer, presses OK, and goes
    // on typing while the dialog stays.
    StartupHooks hooks() {
        StartupHooks result;
        result.askSecrets = [this](const SecretsRequest& request) -> std::optional<EnteredSecrets> {
            FAskedFor << request.bankName;
            SecretsDialog dialog(request);
            if (!dialog.problemLabel()->text().isEmpty()) FProblems << dialog.problemLabel()->text();
            while (!FTyped.isEmpty()) {
                QLineEdit* edit = request.askPrefix ? dialog.prefixEdit() : dialog.passwordEdit();
                edit->setText(FTyped.takeFirst());
                dialog.buttons()->button(QDialogButtonBox::Ok)->click();
                if (dialog.result() == QDialog::Accepted) return dialog.entered();
                FAnywayOffered |= !dialog.anywayButton()->isHidden();
                FProblems << dialog.problemLabel()->text();
                if (!dialog.isVisible() && dialog.result() == QDialog::Rejected &&
                    !dialog.lastCheck().message.isEmpty() &&
                    dialog.lastCheck().outcome == BankKeyCheck::Outcome::CannotOpen)
                    return std::nullopt;
            }
            return std::nullopt;
        };
        result.showError = [this](const QString& message) { FErrors << message; };
        result.showNote = [this](const QString& message) { FNotes << message; };
        return result;
    }

    bool startOn(const QString& bank) {
        FPlaces.databaseArgument = bank;
        FSession = std::make_unique<ViewerSession>(FPlaces, hooks());
        FSession->prepareForm = [this](TForm1& form) {
            form.setErrorReporter([this](const QString& message) { FErrors << message; });
        };
        return FSession->start();
    }

    TForm1& form() { return *FSession->form(); }

    // The first task's page as the window deciphers it.
    QByteArray firstPage() {
        qel::data::Table& tasks = *form().ADOTable2;
        tasks.first();
        QByteArray buffer;
        int count = 0;
        form().DecryptContent(tasks.fieldByName("HtmlContCmpr"), buffer, tasks.fieldByName("Id").asInteger(), count);
        return buffer.left(count);
    }

private slots:
    void init() {
        FDir = std::make_unique<QTemporaryDir>();
        FBankA = copySample(*FDir, "a.sqlite");
        FBankB = copySample(*FDir, "b.sqlite");
        {
            auto database = qel::data::engineForLocation(FBankB).open(FBankB, QString());
            Rekey(*database, demoPrefix().toStdString(), PrefixB.toStdString(), RekeyOptions()).rewrite();
        }
        QDir(FDir->path()).mkpath("program");
        FPlaces.programDir = FDir->filePath("program");
        FPlaces.currentDir = FDir->path();
        FPlaces.userFile = FDir->filePath("config/viewer.ini");
        FPlaces.bankKeys = keys::openBankKeys(FDir->filePath("config/bank-keys"));
        const bool keyring = qEnvironmentVariable("QEL_TEST_KEY_STORE") == "keyring";
        QVERIFY2(FPlaces.bankKeys->where().contains(keyring ? "keyring" : "bank-keys"),
                 qPrintable(FPlaces.bankKeys->where()));
        FErrors.clear();
        FNotes.clear();
        FTyped.clear();
        FAskedFor.clear();
        FProblems.clear();
        FAnywayOffered = false;
    }

    void cleanup() {
        FSession.reset();
        // Each bank's entries go with the bank, so that the keyring's runs do not meet.
        for (const QString& bank : {FBankA, FBankB})
            FPlaces.bankKeys->forget(keys::BankId::of(bank), keys::SecretKind::ContentKeyPrefix);
    }

    // Two banks under two prefixes, one after the other in one window: each
    // asked once by its name, a wrong prefix refused in the dialog, each shown
    // right; after a restart neither is asked again.
    void twoBanksUnderTwoPrefixes() {
        const QByteArray expected = firstExpectedPage();
        FTyped = {demoPrefix()};
        QVERIFY2(startOn(FBankA), qPrintable(FErrors.join('\n')));
        QCOMPARE(FAskedFor, QStringList{"a.sqlite"});
        QCOMPARE(firstPage(), expected);

        FTyped = {WrongPrefix, PrefixB};
        QVERIFY2(FSession->open(FBankB), qPrintable(FErrors.join('\n')));
        QCOMPARE(FAskedFor, (QStringList{"a.sqlite", "b.sqlite"}));
        QCOMPARE(FProblems.size(), 1);
        QVERIFY2(FProblems[0].contains("do not decipher as text under this prefix"), qPrintable(FProblems[0]));
        QVERIFY(FAnywayOffered);
        QCOMPARE(firstPage(), expected);

        // Back to the first: its own key, not the one typed last.
        QVERIFY(FSession->open(FBankA));
        QCOMPARE(FAskedFor.size(), 2);
        QCOMPARE(firstPage(), expected);

        FSession.reset();
        QVERIFY(startOn(FBankB));
        QCOMPARE(FAskedFor.size(), 2);
        QCOMPARE(firstPage(), expected);
        QVERIFY2(FErrors.isEmpty(), qPrintable(FErrors.join('\n')));
    }

    // A kept key that is wrong for the bank (the bank was rekeyed since) is
    // not used: the dialog says why it asks.
    void aKeptKeyJudgedWrongIsAskedAgain() {
        FPlaces.bankKeys->remember(keys::BankId::of(FBankB), keys::SecretKind::ContentKeyPrefix, WrongPrefix);
        FTyped = {PrefixB};
        QVERIFY2(startOn(FBankB), qPrintable(FErrors.join('\n')));
        QCOMPARE(FProblems.size(), 1);
        QVERIFY2(FProblems[0].contains("wrong for this bank"), qPrintable(FProblems[0]));
        QCOMPARE(firstPage(), firstExpectedPage());
        QCOMPARE(FPlaces.bankKeys->find(keys::BankId::of(FBankB), keys::SecretKind::ContentKeyPrefix),
                 std::optional<QString>(PrefixB));
    }

    // A password the bank refuses is asked again with the bank's message, three times in all.
    void aRefusedPasswordIsAskedAgain() {
        const QString jet = FDir->filePath("sample.mdb");
        QVERIFY(QFile::copy(jetSample(), jet));
        FPlaces.bankKeys->remember(keys::BankId::of(jet), keys::SecretKind::ContentKeyPrefix, demoPrefix());
        FTyped = {"wrong one", samplePassword()};
        QVERIFY2(startOn(jet), qPrintable(FErrors.join('\n')));
        QCOMPARE(FProblems.size(), 1);
        QVERIFY(!FProblems[0].isEmpty());
        QVERIFY(!FProblems[0].contains("wrong one"));

        FSession.reset();
        FPlaces.bankKeys->forget(keys::BankId::of(jet), keys::SecretKind::DatabasePassword);
        FTyped = {"one", "two", "three", samplePassword()};
        QVERIFY(!startOn(jet));
        QCOMPARE(FTyped, QStringList{samplePassword()});  // the fourth never typed
        QCOMPARE(FErrors.size(), 1);
        FPlaces.bankKeys->forget(keys::BankId::of(jet), keys::SecretKind::ContentKeyPrefix);
        FPlaces.bankKeys->forget(keys::BankId::of(jet), keys::SecretKind::DatabasePassword);
    }

    // File > Forget this bank's key: asked for again the next time, the other bank's key kept.
    void forgetFromTheMenu() {
        FPlaces.bankKeys->remember(keys::BankId::of(FBankA), keys::SecretKind::ContentKeyPrefix, demoPrefix());
        FPlaces.bankKeys->remember(keys::BankId::of(FBankB), keys::SecretKind::ContentKeyPrefix, PrefixB);
        QVERIFY(startOn(FBankB));
        QVERIFY(FAskedFor.isEmpty());
        auto* forget = form().findChild<QAction*>("ForgetBankKey");
        QVERIFY(forget);
        forget->trigger();
        QCOMPARE(FNotes.size(), 1);
        QVERIFY2(FNotes[0].contains("b.sqlite") && !FNotes[0].contains(PrefixB), qPrintable(FNotes[0]));
        QVERIFY(!FPlaces.bankKeys->find(keys::BankId::of(FBankB), keys::SecretKind::ContentKeyPrefix));
        QVERIFY(FPlaces.bankKeys->find(keys::BankId::of(FBankA), keys::SecretKind::ContentKeyPrefix));
        FTyped = {PrefixB};
        QVERIFY(FSession->open(FBankB));
        QCOMPARE(FAskedFor, QStringList{"b.sqlite"});
    }

    // After the tests no secret in any file of the test's home but the store's own.
    void noSecretLeftInTheHome() {
        FTyped = {PrefixB};
        QVERIFY(startOn(FBankB));
        form().rememberView();
        FSession.reset();
        const QString store = QFileInfo(FDir->filePath("config/bank-keys")).absoluteFilePath();
        for (const QString& root : {QDir::homePath(), FDir->path()}) {
            QDirIterator files(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (files.hasNext()) {
                const QString path = files.next();
                if (path == store || path.contains("/keyrings/")) continue;
                QFile file(path);
                if (!file.open(QIODevice::ReadOnly)) continue;
                const QByteArray content = file.readAll();
                QVERIFY2(!content.contains(PrefixB.toLatin1()) && !content.contains(PrefixB.toUtf8().toBase64()),
                         qPrintable(path));
            }
        }
    }
};

QEL_VIEWER_TEST_MAIN(BankKeysTest)
#include "tst_bank_keys.moc"
