/*
 * Chooses the reader or writer for a question file and builds the error that names a place in it.
 * A caller gets a Format from detectFormat() or formatNamed() and passes it to readFormat() or
 * writeFormat(). Most readers get a device opened here, while the package reader and the writers
 * get only the path.
 */
#include "formats/Formats.h"

#include "formats/Readers.h"

#include <QFile>
#include <QFileInfo>

namespace qel::formats {

namespace {

QString where(const QString& file, qint64 line) {
    return line > 0 ? QStringLiteral("%1:%2").arg(file).arg(line) : file;
}

}  // namespace

FormatError::FormatError(const QString& file, qint64 line, const QString& problem)
    : std::runtime_error(QStringLiteral("%1: %2").arg(where(file, line), problem).toStdString()),
      FFile(file),
      FLine(line),
      FProblem(problem) {}

std::optional<Format> detectFormat(const QString& path) {
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        // Only these bytes are searched: a marker further on is not seen, and the suffix then
        // decides. An ".xml" suffix decides nothing, so such a file gives none.
        const QByteArray head = file.read(4096);
        if (head.startsWith("PK\x03\x04")) return Format::QtiPackage;
        if (head.contains("<quiz")) return Format::Moodle;
        if (head.contains("<assessmentItem")) return Format::QtiItem;
    }
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("gift")) return Format::Gift;
    if (suffix == QLatin1String("zip")) return Format::QtiPackage;
    return std::nullopt;
}

std::optional<Format> formatNamed(const QString& name) {
    if (name == QLatin1String("moodle")) return Format::Moodle;
    if (name == QLatin1String("qti")) return Format::QtiPackage;
    if (name == QLatin1String("gift")) return Format::Gift;
    return std::nullopt;
}

void readFormat(Format format, const QString& path, interchange::RecordSink& sink) {
    // Must come before the open: the package reader takes the path, not a device.
    if (format == Format::QtiPackage) return readQtiPackage(path, sink);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FormatError(path, 0, QStringLiteral("cannot open: %1").arg(file.errorString()));
    switch (format) {
        case Format::Moodle:
            return readMoodle(file, path, sink);
        case Format::Gift:
            return readGift(file, path, sink);
        case Format::QtiItem:
            // A lone item's images are not read from beside it: only a package carries them.
            return readQtiItem(
                file, path, [](const QString&) { return std::nullopt; }, sink);
        // Handled above; the case keeps the switch complete.
        case Format::QtiPackage:
            break;
    }
}

std::unique_ptr<FormatWriter> writeFormat(Format format, const QString& path) {
    switch (format) {
        case Format::Moodle:
            return moodleWriter(path);
        case Format::Gift:
            return giftWriter(path);
        case Format::QtiItem:
            return qtiItemWriter(path);
        case Format::QtiPackage:
            return qtiPackageWriter(path);
    }
    // Reached only by a value outside the enumeration.
    return nullptr;
}

}  // namespace qel::formats
