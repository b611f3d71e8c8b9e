// The settings reader on any settings file: it reads it or refuses it with a
// SettingsError; values the start-up dialog remembers in a file it accepted
// are what it reads back afterwards, and the file's other settings stay.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "settings/Settings.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzScratch.h"

using namespace qeltest;
using namespace qel;
using namespace qel::settings;

namespace {

QTemporaryDir* workDir = nullptr;  // removed when the fuzzer exits

void writeFile(const QString& path, const uint8_t* data, size_t size) {
    QFile::remove(path);
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    FUZZ_CHECK(file.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication application(*argc, *argv);
    static QTemporaryDir dir(scratchRoot() + "/qel-fuzz-settings-XXXXXX");
    workDir = &dir;
    // A database beside the program, so that a file without "Database" is still read whole.
    QFile(workDir->filePath("1.mdb")).open(QIODevice::WriteOnly);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SettingsPlaces places;
    places.userFile = workDir->filePath("viewer.ini");
    places.programDir = workDir->path();
    places.currentDir = workDir->path();
    writeFile(places.userFile, data, size);

    ViewerSettings before;
    try {
        before = readSettings(places);
    } catch (const SettingsError&) {
        return 0;
    }
    FUZZ_CHECK(!before.databasePath.isEmpty());

    const QString prefix = QStringLiteral(" 0123456789abcdef\"=#;[x]ABCDEFG ");
    const QString password = QStringLiteral("\"pass = \"word\"; #");
    try {
        rememberSettings(places.userFile, prefix, password);
    } catch (const SettingsError&) {
        FUZZ_CHECK(!"a settings file that was read could not be written");
    }
    try {
        const ViewerSettings after = readSettings(places);
        FUZZ_CHECK(after.contentKeyPrefix == prefix);
        FUZZ_CHECK(after.databasePassword == password);
        FUZZ_CHECK(after.databasePath == before.databasePath);
    } catch (const SettingsError&) {
        FUZZ_CHECK(!"a remembered settings file was refused");
    }
    return 0;
}
