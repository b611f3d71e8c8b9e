/*
 * Opens a bank with the given password and, if asked, deciphers its first pages to see whether the
 * prefix fits. A failed open ends the check with the error's text; otherwise the opened bank goes
 * on to the judgement, which gathers evidence page by page. Only a verdict of Wrong turns Fine
 * into WrongPrefix, so an undecided one passes.
 */
#include "viewer/startup/BankKeyCheck.h"

#include <QCoreApplication>

#include "data/DataError.h"
#include "data/Location.h"
#include "data/engines/DatabaseOpener.h"
#include "pages/KeyEvidence.h"
#include "pages/PageCipher.h"
#include "rtl/SecureWipe.h"
#include "secrets/SecretWipe.h"
#include "taskpages/OpenedBank.h"

namespace qel::viewer {

using namespace qel::data;
using namespace qel::taskpages;

namespace {

KeyEvidence judge(OpenedBank& bank, const QString& prefix) {
    std::string key = latin1Secret(prefix);
    PageDecipherer decipherer(key);
    // The Latin-1 copy of the prefix is overwritten as soon as the decipherer is built, before a
    // page is read.
    WipeText(key);
    KeyEvidence evidence;
    bank.pages().forEachTask([&](const StoredPageRow& row) {
        if (row.id.hasKey() && !row.stored.empty()) evidence.add(decipherer.decipher(*row.id.id, row.stored));
        // Empty pages do not count towards JudgedPages: 40 pages with 10 empty make seen 30, so
        // the walk goes on unless the verdict is already Right.
        const int64_t seen = evidence.pages() - evidence.pages(PageLook::Empty);
        return evidence.verdict() != KeyVerdict::Right && seen < JudgedPages;
    });
    return evidence;
}

}  // namespace

BankKeyCheck checkBankKeys(const QString& location, const QString& password, const QString& prefix, bool judgePrefix,
                           bool needsPassword) {
    BankKeyCheck check;
    // Declared outside the try, so that the bank outlives it and can be judged; an error thrown
    // while judging goes to the caller.
    std::unique_ptr<OpenedBank> bank;
    try {
        bank = std::make_unique<OpenedBank>(engineForLocation(location).open(location, password));
    } catch (const DataError& e) {
        // A server may take no password (libpq's own sources serve): only one
        // that says it wants a password, or another one, is asked one.
        const bool refused = needsPassword || (isUriLocation(location) &&
                                               e.text().contains(QStringLiteral("password"), Qt::CaseInsensitive));
        check.outcome = refused ? BankKeyCheck::Outcome::Refused : BankKeyCheck::Outcome::CannotOpen;
        check.message = e.text();
        return check;
    }
    if (!judgePrefix) return check;
    const KeyEvidence evidence = judge(*bank, prefix);
    if (evidence.verdict() == KeyVerdict::Wrong) {
        check.outcome = BankKeyCheck::Outcome::WrongPrefix;
        check.message =
            QCoreApplication::translate("BankKeyCheck", "The first %1 pages do not decipher as text under this prefix.")
                .arg(evidence.pages() - evidence.pages(PageLook::Empty));
    }
    return check;
}

}  // namespace qel::viewer
