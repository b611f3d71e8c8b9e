#include "files/PageFile.h"

#include <QFile>
#include <QFileInfo>

namespace qel {

namespace {

// The target's name in its directory; refused when the path names no file.
std::string fileNameOf(const QString& path) {
    const QByteArray name = QFile::encodeName(QFileInfo(path).fileName());
    if (name.isEmpty() || name == "." || name == "..")
        throw PageFileError("Cannot write the file " + path.toStdString() + ": it names no file");
    return name.toStdString();
}

WholeFile::Options optionsFor(PageFile::Sync sync) {
    WholeFile::Options options;
    options.lock = true;
    options.checkTarget = true;
    options.toDisk = sync == PageFile::Sync::ToDisk;
    return options;
}

}  // namespace

// The directory may be reached through links; the file's own name may not.
PageFile::PageFile(const QString& path, Sync sync)
    : FPath(path),
      FFile(QFile::encodeName(QFileInfo(path).absolutePath()).toStdString(), fileNameOf(path), path.toStdString(),
            optionsFor(sync)) {}

}  // namespace qel
