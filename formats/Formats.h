#pragma once
// Question files of other systems, both ways: Moodle XML, an IMS QTI 2.1
// content package (a zip with its imsmanifest.xml) or a single assessmentItem,
// and GIFT text. Readers stream: a task at a time goes to the sink, never the
// whole file in memory. The mapping is in docs/formats.md.

#include "interchange/BankRecords.h"

#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace qel::formats {

enum class Format { Moodle, QtiPackage, QtiItem, Gift };

// A file that cannot be read as its format: where (file, line; 0 when there is
// no line, as in a zip's directory) and what is wrong.
class FormatError : public std::runtime_error {
public:
    FormatError(const QString& file, qint64 line, const QString& problem);
    const QString& file() const { return FFile; }
    qint64 line() const { return FLine; }
    const QString& problem() const { return FProblem; }

private:
    QString FFile;
    qint64 FLine;
    QString FProblem;
};

// The format of a file, by its content and then its name; none when neither tells.
std::optional<Format> detectFormat(const QString& path);
// "moodle", "qti" (a package), "gift"; none for any other name.
std::optional<Format> formatNamed(const QString& name);

// Reads the file into the sink, a task at a time; questions of other types go to
// RecordSink::skipped. Throws FormatError.
void readFormat(Format format, const QString& path, qel::interchange::RecordSink& sink);

// Takes tasks as a sink; finish() completes the file, which appears at its path
// only then (a writer dropped before finish() leaves nothing).
class FormatWriter : public qel::interchange::RecordSink {
public:
    virtual void finish() = 0;
};

// Throws FormatError when the file cannot be started.
std::unique_ptr<FormatWriter> writeFormat(Format format, const QString& path);

}  // namespace qel::formats
