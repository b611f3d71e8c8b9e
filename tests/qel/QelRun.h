#pragma once
// Runs the qel program as a user would: a private HOME, the settings given
// through the environment only when a test says so, standard input not a
// terminal.

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace qeltest {

inline const QString SamplePrefix = QStringLiteral("Q7f3pLm9Xa2Rt8Wc4Vb6Nz1Hy5Ks0Jd!");
inline const QString SamplePassword = QStringLiteral("Qa-Viewer-12");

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

QByteArray readFile(const QString& path);

}  // namespace qeltest
