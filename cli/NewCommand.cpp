// qel new BANK: an empty bank of one's own (import/NewBank.h), its pages to be
// enciphered under the prefix set, else a fresh one kept for it.

#include "cli/Command.h"
#include "cli/Messages.h"
#include "cli/NewBankPrefix.h"
#include "cli/Secrets.h"
#include "data/Location.h"
#include "import/NewBank.h"

#include <QDir>
#include <QFile>

#include <memory>
#include <string>

namespace qel {

using namespace qel::data;

namespace {

int runNew(const std::string& argument) {
    const QString given = QString::fromLocal8Bit(argument.c_str());
    const QString location = isUriLocation(given) ? given : QDir::current().absoluteFilePath(given);
    const QString password = destinationPassword(location);
    // The prefix first: a bank made without one kept would be of no use.
    QelSecrets secrets = prefixForNewBank();
    createBank(location, password);
    try {
        keepPrefixOfNewBank(location, secrets);
    } catch (...) {
        // A bank whose key is not kept could not be read: it goes again.
        if (!isUriLocation(location)) QFile::remove(location);
        throw;
    }
    messages::note(QStringLiteral("Made the bank %1 (tables t_Tasks and t_Answers, empty); its pages are enciphered "
                                  "under the ContentKeyPrefix from %2")
                       .arg(displayLocation(location), secrets.prefixSource));
    return ExitOk;
}

}  // namespace

Command newCommand() {
    return {"new", "Make an empty bank: a new SQLite file or the tables in an empty PostgreSQL database",
            [](CLI::App& sub) -> RunCommand {
                auto bank = std::make_shared<std::string>();
                sub.add_option("BANK", *bank, "A new SQLite file, or a PostgreSQL URI (postgresql://user@host/db)")
                    ->required();
                sub.footer(
                    "Makes t_Tasks (Id, Caption, HtmlContCmpr, HtmlImgCont, Score) and t_Answers (Id, TaskID,\n"
                    "Caption, HtmlContCmpr, IsRight), Id the primary key, an index on TaskID. A file that\n"
                    "exists and is not empty is refused; so is a database whose tables hold rows.\n"
                    "The content key prefix: the one set (QEL_CONTENT_KEY_PREFIX or the settings file),\n"
                    "else 32 fresh characters from the system's random source; kept as the bank's own key\n"
                    "(the desktop keyring, else the owner-only bank-keys file; qel key where BANK says\n"
                    "which). It is never printed.\n"
                    "Fill it with qel import DIR BANK or qel put. A server's password comes from\n"
                    "PGPASSWORD or ~/.pgpass, else it is asked for without echo.\n"
                    "Examples: qel new mybank.sqlite\n"
                    "          qel new 'postgresql://bank_owner@dbhost/questions'");
                return [bank] { return runNew(*bank); };
            }};
}

}  // namespace qel
