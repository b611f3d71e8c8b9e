#pragma once
// Where the page files go. Each window writes its ques.htm and ans.htm into a
// directory of its own (WindowPageDirectory), so two viewers started from the
// same place never show, save or print each other's pages. That directory lies
// in the page directory: beside the program when the program is not installed
// and its directory can be written; otherwise (an installed program, whoever
// runs it, root included) a private directory of the user's,
// $XDG_RUNTIME_DIR/qel-viewer, else <cache directory>/qel-viewer/pages,
// created readable by the user only. The pages are deciphered content.

#include "rtl/Exception.h"

#include <QProcessEnvironment>
#include <QString>

#include <memory>

namespace qel::viewer {

class PageDirectoryError : public Exception {
public:
    explicit PageDirectoryError(const QString& message) : Exception(message.toStdString()) {}
};

// One window's own directory in a page directory, "qel-pages-<process id>-<random>",
// owner-only. It holds a lock while it exists, which tells a live window's
// directory from one a crashed viewer left behind; it is removed with its page
// files when destroyed.
class WindowPageDirectory {
public:
    // Throws PageDirectoryError naming the page directory and the reason.
    explicit WindowPageDirectory(const QString& pageDirectory);
    ~WindowPageDirectory();

    WindowPageDirectory(const WindowPageDirectory&) = delete;
    WindowPageDirectory& operator=(const WindowPageDirectory&) = delete;

    QString path() const { return FPath; }

private:
    QString FPath;
    int FLock = -1;
};

// Removes from `pageDirectory` the window directories of viewers that ended
// without removing them: only directories named as ours, of this user, whose
// process is gone and whose lock no one holds, and in them only page files. A
// directory holding anything else is left as it is. Returns how many were removed.
int removeLeftoverPageDirectories(const QString& pageDirectory);

struct PageDirectoryChoice {
    QString path;  // the window's own directory, where its pages go
    // Empty beside the program; else where the pages go and why, said once in the window.
    QString note;
    // Null when no directory could be made; each display then says why its page cannot be written.
    std::unique_ptr<WindowPageDirectory> own;
};

// Chooses the page directory for a program in `programDir`, clears what crashed
// viewers left there, and makes the window's own directory in it.
PageDirectoryChoice choosePageDirectory(const QString& programDir, const QProcessEnvironment& environment);

// The page file's path in `directory`: one separator between them, also when
// the directory is the root.
QString pageFilePath(const QString& directory, const QString& fileName);

}  // namespace qel::viewer
