#pragma once
// A folder and the files in it that others on the machine cannot read: the
// configuration folder holds the secrets file and the list of recent banks.

#include <QString>

namespace qel {

// Makes the folder (and its parents) if missing, then takes group and others'
// permissions off it. False when it cannot be made or changed.
bool makeOwnerOnlyFolder(const QString& path);

// Makes the file empty if missing, owner-only from its creation, and takes
// group and others' permissions off it if it was there. False when it cannot.
bool makeOwnerOnlyFile(const QString& path);

}  // namespace qel
