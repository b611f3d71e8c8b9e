/*
 * Copies a question bank out to files and files into a bank, as a folder of pages or in another
 * system's format. Export opens the bank, judges the content key prefix on sample pages unless
 * told not to, then pulls tasks from a reader into the chosen output. Import settles the kind of
 * source first, makes the bank if it is missing, and feeds one writer whose finish comes last.
 * Errors leave both as exceptions, while rows left out of an export give a warning and another
 * exit status.
 */
#include "cli/BankFiles.h"

#include "cli/Command.h"
#include "cli/ExportDirectory.h"
#include "cli/Messages.h"
#include "cli/NewBankPrefix.h"
#include "cli/PrefixCheck.h"
#include "cli/Secrets.h"
#include "data/DataError.h"
#include "data/Location.h"
#include "import/NewBank.h"
#include "interchange/BankReader.h"
#include "interchange/BankWriter.h"
#include "interchange/PagesFolder.h"
#include "pages/KeyEvidence.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace qel::interchange;

namespace qel {

using namespace qel::data;

namespace {

// The first pages judged before any file is written, as every export does.
void judgePrefix(Database& database, const QelSecrets& secrets) {
    // A reader of its own: the tasks taken here would otherwise be missing from the export, which
    // makes a second reader.
    BankReader reader(database, secrets.contentKeyPrefix);
    KeyEvidence evidence;
    TaskRecord task;
    // Stops early once the verdict is Right. The limit is tested between tasks only, so all
    // answers of the last task are added even past it.
    while (evidence.pages() < PrefixGate::SamplePages && evidence.verdict() != KeyVerdict::Right && reader.next(task)) {
        evidence.add(std::string_view(task.page.constData(), size_t(task.page.size())));
        for (const AnswerRecord& answer : task.answers)
            evidence.add(std::string_view(answer.page.constData(), size_t(answer.page.size())));
    }
    // Only Wrong stops the export; an undecided verdict lets it go on.
    if (evidence.verdict() == KeyVerdict::Wrong)
        throw DataError(prefixJudgementText(evidence, secrets.prefixSource) +
                        QStringLiteral(" Nothing was written (give --no-check to export anyway)."));
}

// Whether the bank is there to be written into (else it is made first).
bool bankExists(const QString& location, const QString& password) {
    // A file of zero bytes counts as no bank, so it is made like a missing one. At a URI the
    // database is opened, and the t_Tasks table decides, whatever its case.
    if (!isUriLocation(location)) return QFileInfo(location).exists() && QFileInfo(location).size() > 0;
    const DatabaseFile file = locateDatabase(location.toStdString());
    return file.engine->open(file.path, password)
        ->tableNames()
        .contains(QStringLiteral("t_Tasks"), Qt::CaseInsensitive);
}

}  // namespace

int exportBankFiles(const DatabaseFile& file, const std::string& target, std::optional<formats::Format> format,
                    bool force, bool noCheck) {
    const QelSecrets secrets = readQelSecrets(true, file);
    QelDatabase database(file, secrets.databasePassword);
    if (!noCheck) judgePrefix(database.database(), secrets);
    BankReader reader(database.database(), secrets.contentKeyPrefix);
    const QString shown = QString::fromLocal8Bit(target.c_str());
    if (format) {
        if (!force && QFileInfo::exists(shown))
            throw DataError(QStringLiteral("%1 exists; give --force to replace it").arg(shown));
        const std::unique_ptr<formats::FormatWriter> writer = formats::writeFormat(*format, shown);
        FolderCounts counts;
        TaskRecord task;
        while (reader.next(task)) {
            // Both counts are taken before the move, after which task.answers can no longer be
            // relied on.
            ++counts.tasks;
            counts.answers += int64_t(task.answers.size());
            writer->task(std::move(task));
        }
        writer->finish();
        messages::note(QStringLiteral("Wrote %1 task(s) and %2 answer(s) into %3")
                           .arg(counts.tasks)
                           .arg(counts.answers)
                           .arg(shown));
    } else {
        ExportDirectory directory(target, force);
        const FolderCounts counts = writePagesFolder(reader, shown);
        messages::note(QStringLiteral("Wrote %1 task(s) and %2 answer(s) into %3 (tasks/, answers/, %4)")
                           .arg(counts.tasks)
                           .arg(counts.answers)
                           .arg(shown, ManifestName));
    }
    // The output is already finished here, so ExitFindings means files were written but are not
    // the whole bank.
    if (reader.rowsLeftOut() > 0) {
        messages::warning(QStringLiteral("%1 row(s) left out: their Id is not a whole number within 32 bits")
                              .arg(reader.rowsLeftOut()));
        return ExitFindings;
    }
    return ExitOk;
}

int importBankFiles(const QString& source, const std::string& bank) {
    const bool folder = QFileInfo(source).isDir();
    const std::optional<formats::Format> format = folder ? std::nullopt : formats::detectFormat(source);
    if (!folder && !format)
        throw DataError(QStringLiteral("%1 is neither a folder of pages nor a file of a known format (Moodle XML, "
                                       "QTI 2.1 package or item, GIFT)")
                            .arg(source));
    const QString given = QString::fromLocal8Bit(bank.c_str());
    const QString location = isUriLocation(given) ? given : QDir::current().absoluteFilePath(given);
    const QString password = destinationPassword(location);
    // Asked before createBank, after which the answer would be different. It also decides where
    // the secrets come from and whether a failure removes the file.
    const bool made = !bankExists(location, password);
    std::optional<QelSecrets> secrets;
    if (made) {
        // The prefix is settled before the bank is made, so a failure to get one leaves no new
        // bank.
        secrets.emplace(prefixForNewBank());
        createBank(location, password);
    }
    try {
        if (made) keepPrefixOfNewBank(location, *secrets);
        const DatabaseFile file = locateDatabase(location.toStdString());
        if (!secrets) secrets.emplace(readQelSecrets(true, file));
        // Declared inside the try, so on an exception the writer and then the database are
        // destroyed before the catch removes the file.
        QelDatabase database(file, secrets->databasePassword);
        BankWriter writer(database.database(), secrets->contentKeyPrefix);
        if (folder) {
            readPagesFolder(source, writer);
        } else {
            // Only a format error is reworded; any other exception goes straight to the outer
            // catch. Either way writer.finish() is not reached.
            try {
                formats::readFormat(*format, source, writer);
            } catch (const formats::FormatError& e) {
                throw DataError(QString::fromUtf8(e.what()) + QStringLiteral("; nothing was written"));
            }
        }
        writer.finish();
        for (const QString& skipped : writer.skippedOnes())
            messages::warning(QStringLiteral("skipped: %1").arg(skipped));
        messages::note(QStringLiteral("Imported %1 task(s) and %2 answer(s) from %3 into %4%5, each page read back "
                                      "and checked")
                           .arg(writer.tasksWritten())
                           .arg(writer.answersWritten())
                           .arg(source, displayLocation(location), made ? QStringLiteral(" (a new bank)") : QString()));
        return ExitOk;
    } catch (...) {
        // A bank made for the import goes again with it: nothing is left behind.
        if (made && !isUriLocation(location)) QFile::remove(location);
        // Passes on the original exception with its type, so the caller still learns the cause.
        throw;
    }
}

}  // namespace qel
