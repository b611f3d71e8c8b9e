/*
 * Exports a bank into a folder of page files and imports such a folder into a bank. The export
 * first judges the prefix on a sample of pages, then reads the bank from the start and writes the
 * folder. The import settles whether the bank exists, makes it if not, and copies the folder's
 * pages through a BankWriter. Both report their counts in a note, and errors leave as exceptions.
 */
#include "cli/PagesLayout.h"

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
    BankReader reader(database, secrets.contentKeyPrefix);
    KeyEvidence evidence;
    TaskRecord task;
    // The sample ends at 32 pages, at a verdict of Right or with the last task. The limit is
    // looked at between tasks, so it can be passed: at 31 pages, a task with four answers still
    // brings the count to 36.
    while (evidence.pages() < PrefixGate::SamplePages && evidence.verdict() != KeyVerdict::Right && reader.next(task)) {
        evidence.add(std::string_view(task.page.constData(), size_t(task.page.size())));
        for (const AnswerRecord& answer : task.answers)
            evidence.add(std::string_view(answer.page.constData(), size_t(answer.page.size())));
    }
    // Only Wrong stops the export; a bank too small to judge (CannotTell) is exported.
    if (evidence.verdict() == KeyVerdict::Wrong)
        throw DataError(prefixJudgementText(evidence, secrets.prefixSource) +
                        QStringLiteral(" Nothing was written (give --no-check to export anyway)."));
}

// Whether the bank is there to be written into (else it is made first).
bool bankExists(const QString& location, const QString& password) {
    // An empty file counts as no bank, so the import makes one in it.
    if (!isUriLocation(location)) return QFileInfo(location).exists() && QFileInfo(location).size() > 0;
    const DatabaseFile file = locateDatabase(location.toStdString());
    return file.engine->open(file.path, password)
        ->tableNames()
        .contains(QStringLiteral("t_Tasks"), Qt::CaseInsensitive);
}

}  // namespace

int exportPagesLayout(const DatabaseFile& file, const std::string& directory, bool force, bool noCheck) {
    const QelSecrets secrets = readQelSecrets(true, file);
    QelDatabase database(file, secrets.databasePassword);
    if (!noCheck) judgePrefix(database.database(), secrets);
    ExportDirectory target(directory, force);
    // A second reader, because the one in judgePrefix has already moved past the sampled tasks.
    BankReader reader(database.database(), secrets.contentKeyPrefix);
    const FolderCounts counts = writePagesFolder(reader, QString::fromLocal8Bit(directory.c_str()));
    messages::note(QStringLiteral("Wrote %1 task(s) and %2 answer(s) into %3 (tasks/, answers/, %4)")
                       .arg(counts.tasks)
                       .arg(counts.answers)
                       .arg(QString::fromLocal8Bit(directory.c_str()), ManifestName));
    // The folder is written all the same; the exit status tells a script that it lacks some rows.
    if (reader.rowsLeftOut() > 0) {
        messages::warning(QStringLiteral("%1 row(s) left out: their Id is not a whole number within 32 bits")
                              .arg(reader.rowsLeftOut()));
        return ExitFindings;
    }
    return ExitOk;
}

int importPagesLayout(const QString& directory, const std::string& bank) {
    const QString given = QString::fromLocal8Bit(bank.c_str());
    const QString location = isUriLocation(given) ? given : QDir::current().absoluteFilePath(given);
    const QString password = destinationPassword(location);
    // Asked before createBank, after which the answer would be yes in either case. It also decides
    // whether a failure may delete the file: a bank that was there before is not removed.
    const bool made = !bankExists(location, password);
    std::optional<QelSecrets> secrets;
    if (made) {
        secrets.emplace(prefixForNewBank());
        createBank(location, password);
    }
    // The database and the writer live inside the block, so they are destroyed before the handler
    // removes the file.
    try {
        const DatabaseFile file = locateDatabase(location.toStdString());
        if (!secrets) secrets.emplace(readQelSecrets(true, file));
        QelDatabase database(file, secrets->databasePassword);
        BankWriter writer(database.database(), secrets->contentKeyPrefix);
        const FolderCounts counts = readPagesFolder(directory, writer);
        writer.finish();
        messages::note(
            QStringLiteral("Imported %1 task(s) and %2 answer(s) from %3 into %4%5, each page read back "
                           "and checked")
                .arg(counts.tasks)
                .arg(counts.answers)
                .arg(directory, displayLocation(location), made ? QStringLiteral(" (a new bank)") : QString()));
        return ExitOk;
    } catch (...) {
        // A bank made for the import goes again with it: nothing is left behind.
        if (made && !isUriLocation(location)) QFile::remove(location);
        throw;
    }
}

}  // namespace qel
