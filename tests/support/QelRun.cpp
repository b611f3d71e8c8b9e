/*
 * Starts the qel program with a prepared environment, waits for it and returns its exit status and
 * both outputs. A test builds the environment with cleanEnvironment() or sampleEnvironment() and
 * passes it to runQel(), which also checks each finished run for leaked secrets and progress
 * output.
 */
#include "tests/support/QelRun.h"

#include <sys/stat.h>

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace qeltest {

QString dataPath(const QString& relative) {
    return QStringLiteral(QEL_TEST_DATA_DIR "/") + relative;
}

QProcessEnvironment cleanEnvironment(const QString& home) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The rest of the system's environment is kept, but the settings of whoever runs the tests
    // must not reach the program.
    for (const char* name : {"QEL_DATABASE", "QEL_DATABASE_PASSWORD", "QEL_CONTENT_KEY_PREFIX", "XDG_CONFIG_HOME"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("HOME"), home);
    return environment;
}

QProcessEnvironment sampleEnvironment(const QString& home) {
    QProcessEnvironment environment = cleanEnvironment(home);
    environment.insert(QStringLiteral("QEL_CONTENT_KEY_PREFIX"), SamplePrefix);
    environment.insert(QStringLiteral("QEL_DATABASE_PASSWORD"), SamplePassword);
    return environment;
}

Result runQel(const QStringList& arguments, const QProcessEnvironment& environment, const QString& input) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(input.isEmpty() ? QProcess::nullDevice() : input);
    process.start(QStringLiteral(QEL_PROGRAM), arguments);
    Result result;
    // Also false when the program could not be started. Either way the test fails and the caller
    // gets the default status of -1.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << "qel did not finish: " << arguments.join(' ').toStdString();
        return result;
    }
    // An exit code means nothing after a crash, so that becomes -1.
    result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    // Standard error is not a terminal here: no progress line.
    EXPECT_FALSE(result.err.contains('\r')) << arguments.join(' ').toStdString();
    // Whatever happens, the secrets are never shown.
    for (const QString& secret : {SamplePrefix, SamplePassword}) {
        EXPECT_FALSE(result.out.contains(secret)) << arguments.join(' ').toStdString();
        EXPECT_FALSE(result.err.contains(secret)) << arguments.join(' ').toStdString();
    }
    return result;
}

mode_t modeOf(const QString& path) {
    struct stat info = {};
    stat(QFile::encodeName(path).constData(), &info);
    // Drops the file type and keeps the permission bits: 0100600 becomes 0600. `info` starts
    // zeroed, so a failed stat() gives 0.
    return info.st_mode & 07777;
}

}  // namespace qeltest
