// Opening another bank from the window: File > Open and Open recent, the
// secrets asked for as at start-up, an edit not posted asked about, and a
// bank that fails to open leaving the current one as it was.

#include "tests/support/window/TForm1Probe.h"
#include "tests/viewer/TestSupport.h"
#include "viewer/Unit1.h"
#include "viewer/dataset/Table.h"
#include "viewer/startup/ViewerSession.h"

#include <QFileInfo>
#include <QMenu>

using namespace qel::settings;
using namespace qel::viewer;

using namespace qeltest;

class OpenBankTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> FDir;
    SettingsPlaces FPlaces;
    QString FBankA, FBankB;
    QStringList FErrors;
    int FAsked = 0;
    std::unique_ptr<ViewerSession> FSession;

    StartupHooks hooks() {
        StartupHooks result;
        result.askSecrets = [this](const SecretsRequest& request) -> std::optional<EnteredSecrets> {
            ++FAsked;
            if (!request.askPrefix) return std::nullopt;
            return EnteredSecrets{demoPrefix(), std::nullopt, false};
        };
        result.showError = [this](const QString& message) { FErrors << message; };
        return result;
    }

    TForm1& form() { return *FSession->form(); }
    QString firstCaption() { return form().ADOTable2->fieldByName("Caption").value().toString(); }

private slots:
    void init() {
        QFile::remove(ViewMemory::defaultFile());
        FDir = std::make_unique<QTemporaryDir>();
        FBankA = copySample(*FDir, "a.sqlite");
        FBankB = copySample(*FDir, "b.sqlite");
        execute(FBankB, "UPDATE t_Tasks SET Caption = 'bank B' WHERE Id = 1");
        QDir(FDir->path()).mkpath("program");
        FPlaces.programDir = FDir->filePath("program");
        FPlaces.currentDir = FDir->path();
        FPlaces.userFile = FDir->filePath("viewer.ini");
        FPlaces.databaseArgument = FBankA;
        FErrors.clear();
        FAsked = 0;
        FSession = std::make_unique<ViewerSession>(FPlaces, hooks());
        FSession->prepareForm = [this](TForm1& form) {
            form.setErrorReporter([this](const QString& message) { FErrors << message; });
        };
        QVERIFY(FSession->start());
        form().show();
        QVERIFY(QTest::qWaitForWindowExposed(&form()));
        QCOMPARE(FAsked, 1);
    }

    void cleanup() { FSession.reset(); }

    // From the menu: the new bank in a new window, its prefix asked for again
    // (it was not set), the old window closed; both listed in Open recent.
    void openFromTheMenu() {
        TForm1* old = &form();
        QSignalSpy changed(FSession.get(), &ViewerSession::formChanged);
        probe(form()).menu()->askLocation = [this] { return FBankB; };
        probe(form()).menu()->openAction()->trigger();
        QTRY_COMPARE(changed.count(), 1);
        QVERIFY2(FErrors.isEmpty(), qPrintable(FErrors.join('\n')));
        QVERIFY(&form() != old);
        QCOMPARE(FAsked, 2);
        QVERIFY(form().isVisible());
        QCOMPARE(firstCaption(), QString("bank B"));
        QCOMPARE(probe(form()).memory()->recentBanks(), (QStringList{FBankB, FBankA}));

        // Open recent: the first bank again.
        QMenu* recent = probe(form()).menu()->recentMenu();
        emit recent->aboutToShow();
        QCOMPARE(recent->actions().size(), 2);
        recent->actions().at(1)->trigger();
        QTRY_COMPARE(changed.count(), 2);
        QCOMPARE(firstCaption() == "bank B", false);
        QCOMPARE(probe(form()).memory()->recentBanks(), (QStringList{FBankA, FBankB}));
        // No secret in the remembered view.
        QVERIFY(!readFile(ViewMemory::defaultFile()).contains(demoPrefix().toLatin1()));
    }

    // Not a bank: an error, and the current window goes on with its bank.
    void failedOpenKeepsTheBank() {
        const QString notABank = FDir->filePath("notes.sqlite");
        QFile file(notABank);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(
            "not a database at all, just some text of more than a hundred bytes, padded "
            "to be sure that no engine takes it for one of its files.");
        file.close();
        TForm1* old = &form();
        for (const QString& location : {notABank, FDir->filePath("missing.sqlite")}) {
            FErrors.clear();
            QVERIFY(!FSession->open(location));
            QVERIFY2(!FErrors.isEmpty(), qPrintable(location));
            QCOMPARE(&form(), old);
            QVERIFY(form().isVisible());
            QVERIFY(form().ADOTable2->isActive());
            form().ADOTable2->next();
            QCOMPARE(form().ADOTable2->fieldByName("Id").asInteger(), 2);
            form().ADOTable2->first();
        }
    }

    // An edit not posted: asked about; going back keeps everything, typed text included.
    void unpostedEditAsked() {
        QStringList asked;
        probe(form()).bank().askUnpostedEdit = [&](const char* what) {
            asked << what;
            return UnpostedEditChoice::GoBack;
        };
        form().ADOTable2->edit();
        form().ADOTable2->setValue(form().ADOTable2->fieldIndex("Caption"), "typed");
        TForm1* old = &form();
        QVERIFY(!FSession->open(FBankB));
        QCOMPARE(asked, QStringList{"open another database"});
        QCOMPARE(&form(), old);
        QCOMPARE(FAsked, 1);
        QCOMPARE(firstCaption(), QString("typed"));
        probe(form()).bank().askUnpostedEdit = [](const char*) { return UnpostedEditChoice::Discard; };
        QVERIFY(FSession->open(FBankB));
        QCOMPARE(firstCaption(), QString("bank B"));
        QVERIFY(query(FBankA, "SELECT Caption FROM t_Tasks WHERE Id = 1").value(0).toString() != "typed");
    }

    // A URI's password never goes into the list.
    void recentWithoutSecrets() {
        ViewMemory memory(FDir->filePath("view.ini"));
        memory.addRecentBank("postgresql://reader:s3cret@db.example/bank?sslmode=require&password=other");
        for (int i = 0; i < 9; ++i) memory.addRecentBank(QString("/banks/%1.sqlite").arg(i));
        QCOMPARE(memory.recentBanks().size(), ViewMemory::RecentCount);
        QCOMPARE(memory.recentBanks().first(), QString("/banks/8.sqlite"));
        ViewMemory one(FDir->filePath("one.ini"));
        one.addRecentBank("postgresql://reader:s3cret@db.example/bank?sslmode=require&password=other");
        QCOMPARE(ViewMemory(FDir->filePath("one.ini")).recentBanks(),
                 QStringList{"postgresql://reader@db.example/bank?sslmode=require"});
        QVERIFY(!readFile(FDir->filePath("one.ini")).contains("s3cret"));
        QVERIFY(!readFile(FDir->filePath("one.ini")).contains("other"));

        // Nor the key's passphrase, nor a password libpq reads whatever it holds;
        // the folder and the file are the owner's alone.
        const QString folder = FDir->filePath("config/qel-viewer");
        ViewMemory two(folder + "/view.ini");
        two.addRecentBank("postgresql://reader:pa#ss?w@db.example/bank?sslpassword=K3yPass&sslmode=require");
        QCOMPARE(ViewMemory(folder + "/view.ini").recentBanks(),
                 QStringList{"postgresql://reader@db.example/bank?sslmode=require"});
        QVERIFY(!readFile(folder + "/view.ini").contains("K3yPass"));
        QVERIFY(!readFile(folder + "/view.ini").contains("ss?w"));
        QCOMPARE(QFileInfo(folder).permissions(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                      QFileDevice::ExeOwner | QFileDevice::ReadUser |
                                                      QFileDevice::WriteUser | QFileDevice::ExeUser);
        QCOMPARE(QFileInfo(folder + "/view.ini").permissions(),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
    }
};

QEL_VIEWER_TEST_MAIN(OpenBankTest)
#include "tst_open_bank.moc"
