#include "keys/BankKeys.h"

#include "files/WholeFile.h"
#include "secrets/SecretWipe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qel::keys {

namespace {

// One line per secret: "kind<TAB>bank<TAB>value", the bank and the value in
// base64 so that no character of theirs can break a line.
const QByteArray Header = "# qel bank keys: kind, bank and value (base64). Private to its owner.\n";

QByteArray kindName(SecretKind kind) {
    return kind == SecretKind::ContentKeyPrefix ? QByteArrayLiteral("prefix") : QByteArrayLiteral("password");
}

QString systemReason() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

struct Entry {
    QByteArray kind;
    QString bank;
    QString value;

    Entry(QByteArray k, QString b, QString v) : kind(std::move(k)), bank(std::move(b)), value(std::move(v)) {}
    Entry(const Entry&) = default;
    Entry& operator=(const Entry&) = default;
    ~Entry() { wipeSecret(value); }
};

class FileBankKeys : public BankKeys {
public:
    explicit FileBankKeys(QString path) : FPath(std::move(path)) {}

    QString where() const override { return QStringLiteral("the owner-only file %1").arg(FPath); }

    std::optional<QString> find(const BankId& bank, SecretKind kind) override {
        const QVector<Entry> entries = read();
        for (const Entry& entry : entries)
            if (entry.kind == kindName(kind) && entry.bank == bank.key) return entry.value;
        return std::nullopt;
    }

    void remember(const BankId& bank, SecretKind kind, const QString& value) override {
        QVector<Entry> entries = read();
        bool replaced = false;
        for (Entry& entry : entries)
            if (entry.kind == kindName(kind) && entry.bank == bank.key) {
                wipeSecret(entry.value);
                entry.value = value;
                replaced = true;
            }
        if (!replaced) entries.append(Entry(kindName(kind), bank.key, value));
        write(entries);
    }

    bool forget(const BankId& bank, SecretKind kind) override {
        QVector<Entry> entries = read();
        const qsizetype before = entries.size();
        entries.removeIf([&](const Entry& entry) { return entry.kind == kindName(kind) && entry.bank == bank.key; });
        if (entries.size() == before) return false;
        write(entries);
        return true;
    }

private:
    [[noreturn]] void fail(const QString& what) const {
        throw KeyStoreError(QStringLiteral("The bank keys file %1: %2").arg(FPath, what).toStdString());
    }

    // Every call reads the file afresh: another program (qel, a second
    // window) may have changed it.
    QVector<Entry> read() const {
        const int fd = open(QFile::encodeName(FPath).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) {
            if (errno == ENOENT) return {};
            fail(QStringLiteral("cannot be read: %1").arg(systemReason()));
        }
        struct stat info {};
        if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            close(fd);
            fail(QStringLiteral("is not a regular file"));
        }
        if ((info.st_mode & 077) != 0 || info.st_uid != geteuid()) {
            close(fd);
            fail(QStringLiteral("can be read or changed by other users, but it holds secrets. Make it private "
                                "with:  chmod 600 %1")
                     .arg(FPath));
        }
        QByteArray content(qsizetype(info.st_size), Qt::Uninitialized);
        WipeOnExit wipeContent(content);
        qsizetype got = 0;
        while (got < content.size()) {
            const ssize_t n = ::read(fd, content.data() + got, size_t(content.size() - got));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += n;
        }
        close(fd);
        content.truncate(got);

        QVector<Entry> entries;
        int number = 0;
        for (qsizetype start = 0; start < content.size();) {
            qsizetype end = content.indexOf('\n', start);
            if (end < 0) end = content.size();
            const QByteArrayView line(content.constData() + start, end - start);
            start = end + 1;
            ++number;
            if (line.isEmpty() || line.startsWith('#')) continue;
            const qsizetype tab1 = line.indexOf('\t');
            const qsizetype tab2 = tab1 < 0 ? -1 : line.indexOf('\t', tab1 + 1);
            if (tab2 < 0) fail(QStringLiteral("line %1 is not \"kind, bank, value\"").arg(number));
            QByteArray encoded = line.sliced(tab2 + 1).toByteArray();
            QByteArray value = QByteArray::fromBase64(encoded);
            wipeSecret(encoded);
            entries.append(
                Entry(line.first(tab1).toByteArray(),
                      QString::fromUtf8(QByteArray::fromBase64(line.sliced(tab1 + 1, tab2 - tab1 - 1).toByteArray())),
                      QString::fromUtf8(value)));
            wipeSecret(value);
        }
        return entries;
    }

    void write(const QVector<Entry>& entries) const {
        const QFileInfo info(FPath);
        if (!info.absoluteDir().exists()) {
            if (!QDir().mkpath(info.absolutePath()))
                fail(QStringLiteral("its directory %1 cannot be made").arg(info.absolutePath()));
            QFile::setPermissions(info.absolutePath(),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        QByteArray content;
        WipeOnExit wipeContent(content);
        qsizetype most = Header.size();
        for (const Entry& entry : entries)
            most += entry.kind.size() + 4 * (3 * (entry.bank.size() + entry.value.size()) + 6) / 3 + 8;
        content.reserve(most);  // never moved while it grows, so no copy is left behind
        content.append(Header);
        for (const Entry& entry : entries) {
            QByteArray value = entry.value.toUtf8();
            QByteArray encoded = value.toBase64();
            content.append(entry.kind)
                .append('\t')
                .append(entry.bank.toUtf8().toBase64())
                .append('\t')
                .append(encoded)
                .append('\n');
            wipeSecret(encoded);
            wipeSecret(value);
        }
        try {
            WholeFile file(info.absolutePath().toStdString(), QFile::encodeName(info.fileName()).toStdString(),
                           FPath.toStdString(), WholeFile::Options{false, true, true, true, true});
            file.write(std::string_view(content.constData(), size_t(content.size())));
            file.finish();
        } catch (const FileError& e) {
            throw KeyStoreError(e.Message());
        }
    }

    QString FPath;
};

}  // namespace

std::unique_ptr<BankKeys> fileBankKeys(const QString& path) {
    return std::make_unique<FileBankKeys>(QFileInfo(path).absoluteFilePath());
}

}  // namespace qel::keys
