#pragma once
// Where the page files go: beside the program when its directory can be
// written; otherwise (an installed program) a private directory of the user's,
// $XDG_RUNTIME_DIR/qel-viewer, else <cache directory>/qel-viewer/pages,
// created readable by the user only. The pages are deciphered content.

#include <QProcessEnvironment>
#include <QString>

struct PageDirectoryChoice {
    QString path;
    // Empty beside the program; else where the pages go and why, said once in the window.
    QString note;
};

PageDirectoryChoice choosePageDirectory(const QString& programDir, const QProcessEnvironment& environment);

// The page file's path in `directory`: one separator between them, also when
// the directory is the root.
QString pageFilePath(const QString& directory, const QString& fileName);
