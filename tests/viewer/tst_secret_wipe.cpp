// Secrets in Qt strings are overwritten, not only released: the wipe helper,
// the start-up dialog and the settings leave no copy of a secret in the
// process's heap once its holders are done with it.
//
// Each test makes a fresh random secret and keeps it on the stack only; the
// heap (the heap proper and anonymous mappings, not the stack) is then
// searched for its characters. Every test first shows the search finds the
// secret while someone still holds it.

#include "rtl/SecureWipe.h"
#include "secrets/SecretWipe.h"
#include "settings/Settings.h"
#include "tests/viewer/TestSupport.h"
#include "viewer/startup/SecretsDialog.h"

#include <QLineEdit>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <random>

using namespace qel;
using namespace qel::settings;
using namespace qel::viewer;

namespace {

constexpr int SecretLength = 32;

struct Secret {
    std::array<char, SecretLength> latin1{};
    std::array<char16_t, SecretLength> utf16{};

    static Secret random() {
        static const char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        std::random_device device;
        Secret secret;
        for (int i = 0; i < SecretLength; ++i) {
            secret.latin1[i] = Letters[device() % (sizeof Letters - 1)];
            secret.utf16[i] = char16_t(secret.latin1[i]);
        }
        return secret;
    }

    // A heap copy for the code under test; the test wipes it when done.
    QString text() const { return QString::fromUtf16(utf16.data(), SecretLength); }
    QByteArray bytes() const { return QByteArray(latin1.data(), SecretLength); }
    bool equals(const QString& other) const { return other == QStringView(utf16.data(), SecretLength); }
};

// Whether the bytes occur in writable memory that is neither a file's nor the
// main thread's stack.
bool inHeap(const void* needle, size_t size) {
    FILE* maps = std::fopen("/proc/self/maps", "r");
    if (!maps) qFatal("cannot read /proc/self/maps");
    char line[512];
    bool found = false;
    while (!found && std::fgets(line, sizeof line, maps)) {
        unsigned long start = 0, end = 0;
        char permissions[5] = {};
        int pathStart = 0;
        if (std::sscanf(line, "%lx-%lx %4s %*s %*s %*s %n", &start, &end, permissions, &pathStart) < 3) continue;
        const char* path = line + pathStart;
        const bool anonymous = *path == '\n' || *path == '\0' || std::strncmp(path, "[heap]", 6) == 0;
        if (permissions[0] == 'r' && permissions[1] == 'w' && anonymous)
            found = memmem(reinterpret_cast<const void*>(start), end - start, needle, size) != nullptr;
    }
    std::fclose(maps);
    return found;
}

bool inHeap(const Secret& secret) {
    return inHeap(secret.utf16.data(), sizeof secret.utf16);
}
bool latin1InHeap(const Secret& secret) {
    return inHeap(secret.latin1.data(), sizeof secret.latin1);
}

// Writes the settings file from stack memory, owner-only.
void writeSettingsFile(const QString& path, const Secret& prefix, const Secret& password) {
    char content[256];
    const int size = std::snprintf(content, sizeof content, "ContentKeyPrefix=\"%.*s\"\nDatabasePassword=%.*s\n",
                                   SecretLength, prefix.latin1.data(), SecretLength, password.latin1.data());
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, content, size_t(size)), ssize_t(size));
    ::close(fd);
    WipeBytes(content, 0, sizeof content);
}

}  // namespace

class SecretWipeTest : public QObject {
    Q_OBJECT

private slots:
    void wipeSecretOverwritesTheLastCopyOnly() {
        const Secret secret = Secret::random();
        QString held = secret.text();
        QString copy = held;
        wipeSecret(copy);
        QVERIFY(copy.isEmpty());
        QVERIFY2(secret.equals(held), "a copy's wipe changed another holder's text");
        QVERIFY(inHeap(secret));
        wipeSecret(held);
        QVERIFY(held.isEmpty());
        QVERIFY(!inHeap(secret));
    }

    // Characters cut from the front stay in the buffer, before the text.
    void wipeSecretOverwritesTheWholeBuffer() {
        constexpr int Cut = SecretLength / 2;
        const Secret secret = Secret::random();
        QString text = secret.text();
        text.remove(0, Cut);
        QVERIFY(inHeap(secret.utf16.data(), Cut * sizeof(char16_t)));
        wipeSecret(text);
        QVERIFY(!inHeap(secret.utf16.data(), Cut * sizeof(char16_t)));

        QByteArray bytes = secret.bytes();
        bytes.remove(0, Cut);
        QVERIFY(inHeap(secret.latin1.data(), Cut));
        wipeSecret(bytes);
        QVERIFY(!inHeap(secret.latin1.data(), Cut));
    }

    // Literals and other strings that do not own their characters are let go.
    void wipeSecretLetsGoOfWhatItDoesNotOwn() {
        QString literal = QStringLiteral("a literal in read-only memory");
        wipeSecret(literal);
        QVERIFY(literal.isEmpty());
        QCOMPARE(QStringLiteral("a literal in read-only memory").size(), 29);

        const char16_t outside[] = u"someone else's";
        QString raw = QString::fromRawData(reinterpret_cast<const QChar*>(outside), 14);
        wipeSecret(raw);
        QVERIFY(raw.isEmpty());
        QCOMPARE(outside[0], u's');

        std::optional<QString> none;
        wipeSecret(none);
        QVERIFY(!none);
    }

    void latin1SecretLeavesOnlyItsResult() {
        const Secret secret = Secret::random();
        QString text = secret.text();
        std::string latin1 = latin1Secret(text);
        QCOMPARE(latin1.size(), size_t(SecretLength));
        wipeSecret(text);
        QVERIFY(latin1InHeap(secret));
        WipeText(latin1);
        QVERIFY(!latin1InHeap(secret));
    }

    // Typed into the dialog, then the dialog closed: with the values taken
    // (their holder wipes them afterwards) or cancelled.
    void dialogOverwritesWhatWasTyped_data() {
        QTest::addColumn<bool>("taken");
        QTest::newRow("cancelled") << false;
        QTest::newRow("taken") << true;
    }

    void dialogOverwritesWhatWasTyped() {
        QFETCH(bool, taken);
        const Secret prefix = Secret::random();
        const Secret password = Secret::random();
        EnteredSecrets entered;
        {
            SecretsDialog dialog(SecretsRequest{true, true, QStringLiteral("settings.ini"), {}, {}, {}, {}});
            for (auto [edit, secret] : {std::pair{dialog.prefixEdit(), &prefix}, {dialog.passwordEdit(), &password}}) {
                QString typed = secret->text();
                QTest::keyClicks(edit, typed);
                wipeSecret(typed);
            }
            QVERIFY(prefix.equals(dialog.prefixEdit()->text()));
            QVERIFY(inHeap(prefix) && inHeap(password));
            if (taken) entered = dialog.entered();
        }
        if (taken) {
            QVERIFY(entered.contentKeyPrefix && prefix.equals(*entered.contentKeyPrefix));
            QVERIFY(entered.databasePassword && password.equals(*entered.databasePassword));
            wipeSecret(entered.contentKeyPrefix);
            wipeSecret(entered.databasePassword);
        }
        QVERIFY(!inHeap(prefix));
        QVERIFY(!inHeap(password));
    }

    // The settings file read (its secrets used, or overridden by the
    // environment and unused), and secrets remembered in it.
    void settingsOverwriteTheirCopies_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("read") << "read";
        QTest::newRow("read, environment first") << "environment";
        QTest::newRow("secrets alone") << "secrets";
        QTest::newRow("remembered") << "remember";
    }

    void settingsOverwriteTheirCopies() {
        QFETCH(QString, how);
        QTemporaryDir dir;
        SettingsPlaces places;
        places.programDir = places.currentDir = dir.path();
        places.userFile = dir.filePath("viewer.ini");
        places.environment.insert(qel::settings::DatabaseVariable, dir.filePath("1.mdb"));
        const Secret prefix = Secret::random();
        const Secret password = Secret::random();
        bool used = true;  // whether the values read are the file's

        if (how == "remember") {
            std::optional<QString> prefixText = prefix.text();
            std::optional<QString> passwordText = password.text();
            rememberSettings(places.userFile, prefixText, passwordText);
            QVERIFY(inHeap(prefix) && inHeap(password));
            wipeSecret(prefixText);
            wipeSecret(passwordText);
        } else {
            writeSettingsFile(places.userFile, prefix, password);
            if (how == "environment") {
                places.environment.insert(qel::settings::PrefixVariable, QString(32, 'E'));
                places.environment.insert(qel::settings::PasswordVariable, QStringLiteral("from the environment"));
                used = false;
            }
            std::optional<QString> readPrefix, readPassword;
            if (how == "secrets") {
                SecretSettings read = readSecretSettings(places);
                readPrefix.swap(read.contentKeyPrefix);
                readPassword.swap(read.databasePassword);
            } else {
                ViewerSettings read = readSettings(places);
                readPrefix.swap(read.contentKeyPrefix);
                readPassword.swap(read.databasePassword);
            }
            QVERIFY(readPrefix && readPassword);
            QCOMPARE(prefix.equals(*readPrefix), used);
            QCOMPARE(password.equals(*readPassword), used);
            QCOMPARE(inHeap(prefix), used);
            wipeSecret(readPrefix);
            wipeSecret(readPassword);
        }
        QVERIFY(!inHeap(prefix));
        QVERIFY(!inHeap(password));
        QVERIFY(!latin1InHeap(prefix));
        QVERIFY(!latin1InHeap(password));
    }
};

QEL_VIEWER_TEST_MAIN(SecretWipeTest)
#include "tst_secret_wipe.moc"
