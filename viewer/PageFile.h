#pragma once
// PageFile: one page file being written. Opening replaces any file of that
// name (it is empty from then on); every failure to create, write or finish it
// throws PageFileError naming the path and the reason, so that a page that was
// not written is never shown as if it were. Closed on every path.

#include "Exception.h"

#include <QFile>
#include <QString>

class PageFileError : public Exception {
public:
    explicit PageFileError(const QString& message) : Exception(message.toStdString()) {}
};

class PageFile {
public:
    explicit PageFile(const QString& path);
    ~PageFile() = default;

    PageFile(const PageFile&) = delete;
    PageFile& operator=(const PageFile&) = delete;

    void write(const char* bytes, qint64 count);
    // Flushes and closes; the content is on disk once this returns.
    void finish();

private:
    [[noreturn]] void fail(const QString& reason);

    QFile FFile;
};
