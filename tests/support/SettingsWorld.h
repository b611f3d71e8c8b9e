#pragma once
// A scratch world for the settings: a program directory, a working directory,
// a settings file path and an environment of the test's own, so that nothing
// of the machine's user is read.

#include "settings/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace qeltest {

struct SettingsWorld {
    QTemporaryDir dir;
    qel::settings::SettingsPlaces places;

    SettingsWorld() {
        QDir(dir.path()).mkpath("program");
        QDir(dir.path()).mkpath("work");
        places.programDir = dir.filePath("program");
        places.currentDir = dir.filePath("work");
        places.userFile = dir.filePath("config/qel-viewer/viewer.ini");
    }

    void setEnvironment(const QString& name, const QString& value) { places.environment.insert(name, value); }

    // A file below the scratch directory (its folders made), owner-only unless told otherwise.
    QString putFile(const QString& name, const QByteArray& bytes,
                    QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner) {
        const QString path = dir.filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        file.close();
        file.setPermissions(permissions);
        return path;
    }

    void writeSettings(const QString& text,
                       QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner) {
        putFile(QDir(dir.path()).relativeFilePath(places.userFile), text.toUtf8(), permissions);
    }
};

}  // namespace qeltest
