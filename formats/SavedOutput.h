#pragma once
// A file a writer fills: written beside its place and put there only when the
// writer finishes, so an export stopped half-way leaves nothing.

#include "formats/Formats.h"

#include <QSaveFile>

namespace qel::formats {

class SavedOutput {
public:
    explicit SavedOutput(const QString& path) : FFile(path) {
        if (!FFile.open(QIODevice::WriteOnly))
            throw FormatError(path, 0, QStringLiteral("cannot write: %1").arg(FFile.errorString()));
    }
    QSaveFile& device() { return FFile; }
    void commit() {
        if (!FFile.commit())
            throw FormatError(FFile.fileName(), 0, QStringLiteral("cannot write: %1").arg(FFile.errorString()));
    }

private:
    QSaveFile FFile;
};

}  // namespace qel::formats
