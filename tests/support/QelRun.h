#pragma once
// Runs the qel program as a user would: a private HOME, the settings given
// through the environment only when a test says so, standard input not a
// terminal.

#include "tests/support/QtFiles.h"
#include "tests/support/SampleSecrets.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <sys/types.h>

namespace qeltest {

inline const QString SamplePrefix = QString::fromLatin1(SampleKeyPrefix);
inline const QString SamplePassword = QString::fromLatin1(SampleJetPassword);

struct Result {
    int status = -1;
    QString out;
    QString err;
};

QString dataPath(const QString& relative);

// The environment of a run: HOME in `home`, no settings variables.
QProcessEnvironment cleanEnvironment(const QString& home);
// With the sample's prefix and password.
QProcessEnvironment sampleEnvironment(const QString& home);

// Standard input is the null device, or the file `input` when given.
Result runQel(const QStringList& arguments, const QProcessEnvironment& environment, const QString& input = QString());

// The permission bits of a file (0 when it is missing).
mode_t modeOf(const QString& path);

}  // namespace qeltest
