#pragma once
// A content package read through libzip with limits, so that a hostile zip
// cannot fill memory or reach outside the package: entry names must stay
// inside it, and each entry and all of them together have a ceiling on their
// unpacked size, counted as they are inflated (the sizes a zip states are not
// trusted).

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <optional>

struct zip;

namespace qel::formats {

class ZipReader {
public:
    static constexpr qint64 EntryLimit = 64 * 1024 * 1024;
    static constexpr qint64 TotalLimit = 512 * 1024 * 1024;
    static constexpr qint64 CountLimit = 100000;

    explicit ZipReader(const QString& path);
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    // The entry's bytes; none when the package has no such entry.
    std::optional<QByteArray> read(const QString& name);
    const QString& path() const { return FPath; }

private:
    QString FPath;
    zip* FZip = nullptr;
    qint64 FTotal = 0;
};

class ZipWriter {
public:
    explicit ZipWriter(const QString& path);
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    void add(const QString& name, const QByteArray& bytes);
    // Writes the package; until then nothing is at its path.
    void close();

private:
    QString FPath;
    QTemporaryDir FStaging;
    zip* FZip = nullptr;
    qint64 FCount = 0;
};

// A name inside a package, normalised ("a/./b" and "a/c/../b" are "a/b"); none
// when it is absolute, has a backslash or a drive, or climbs out.
std::optional<QString> packageName(const QString& name);

}  // namespace qel::formats
