// qel key: where a bank's keys are kept, forgetting them, and handing the
// prefix over on purpose (to standard output only when told so, and on a
// terminal only after a question).

#include "cli/Command.h"
#include "cli/Messages.h"
#include "keys/BankKeys.h"
#include "rtl/SecureWipe.h"
#include "secrets/SecretWipe.h"
#include "settings/Settings.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

namespace qel {

using keys::BankId;
using keys::SecretKind;

namespace {

// The last word is the bank and the first of two is the action; the parser lets through one or
// two, so `words` is not empty when runKey reads it.
struct KeyOptions {
    std::vector<std::string> words;  // [where|forget|export] BANK
    bool toStandardOutput = false;
};

// Not opened: the keys of a bank that is gone can still be forgotten.
BankId bankOf(const std::string& argument) {
    return BankId::of(QString::fromLocal8Bit(argument.c_str()));
}

int where(keys::BankKeys& store, const BankId& bank) {
    messages::reportLine(QStringLiteral("Bank:               %1").arg(bank.shown));
    messages::reportLine(QStringLiteral("Kept in:            %1").arg(store.where()));
    // find hands over the secret itself, so it is wiped as soon as its presence is known. `found`
    // is taken before the wipe and does not depend on what wipeSecret leaves in the optional.
    const auto kept = [&](SecretKind kind) {
        std::optional<QString> value = store.find(bank, kind);
        const bool found = value.has_value();
        wipeSecret(value);
        return found ? QStringLiteral("kept") : QStringLiteral("not kept");
    };
    messages::reportLine(QStringLiteral("Content key prefix: %1").arg(kept(SecretKind::ContentKeyPrefix)));
    messages::reportLine(QStringLiteral("Database password:  %1").arg(kept(SecretKind::DatabasePassword)));
    // A variable that is set but empty counts as not set.
    if (!qEnvironmentVariableIsEmpty(qPrintable(qel::settings::PrefixVariable)))
        messages::note(QStringLiteral("%1 is set: it goes before the kept key").arg(qel::settings::PrefixVariable));
    return ExitOk;
}

// Two separate statements rather than one joined by ||: the password must be forgotten even when a
// prefix was.
int forget(keys::BankKeys& store, const BankId& bank) {
    const bool prefix = store.forget(bank, SecretKind::ContentKeyPrefix);
    const bool password = store.forget(bank, SecretKind::DatabasePassword);
    // Nothing to forget counts as success, so the command can be repeated.
    if (!prefix && !password) {
        messages::note(QStringLiteral("No key was kept for %1 in %2").arg(bank.shown, store.where()));
        return ExitOk;
    }
    messages::reportLine(QStringLiteral("Forgot %1 of %2 (%3)")
                             .arg(prefix && password ? QStringLiteral("the prefix and the password")
                                  : prefix           ? QStringLiteral("the prefix")
                                                     : QStringLiteral("the password"),
                                  bank.shown, store.where()));
    return ExitOk;
}

// Refuses step by step before the prefix is written: without the flag the store is not even asked,
// then a missing prefix ends it, then a terminal brings the question.
int hand(keys::BankKeys& store, const BankId& bank, bool toStandardOutput) {
    if (!toStandardOutput) {
        messages::error(QStringLiteral("qel key export writes the prefix to standard output only when given --stdout"));
        return ExitError;
    }
    std::optional<QString> prefix = store.find(bank, SecretKind::ContentKeyPrefix);
    // Bound before the first return that follows, so the prefix is wiped on each way out from
    // here.
    WipeOnExit wipePrefix(prefix);
    if (!prefix) {
        messages::error(QStringLiteral("No prefix is kept for %1 in %2").arg(bank.shown, store.where()));
        return ExitError;
    }
    if (isatty(STDOUT_FILENO)) {
        // On a screen it may be seen or kept in a scroll-back: only when asked for.
        if (!isatty(STDIN_FILENO)) {
            messages::error(
                QStringLiteral("Standard output is a terminal: the prefix is shown there only after a "
                               "question, and standard input is not a terminal to answer it"));
            return ExitError;
        }
        // The question goes to standard error, leaving standard output to the prefix alone.
        std::fprintf(stderr, "Show the content key prefix of %s on this terminal? [y/N] ", qPrintable(bank.shown));
        std::fflush(stderr);
        std::string answer;
        std::getline(std::cin, answer);
        // At end of input the answer stays empty and means no, as does everything but these three
        // spellings: "Yes" is refused too.
        if (answer != "y" && answer != "Y" && answer != "yes") {
            messages::note(QStringLiteral("Not shown"));
            return ExitError;
        }
    }
    // A second copy of the secret, which wipePrefix does not cover; hence the WipeText below,
    // after the write.
    std::string bytes = latin1Secret(*prefix);
    bytes.push_back('\n');
    // Written by length, so a zero byte inside the prefix would not cut it short.
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fflush(stdout);
    WipeText(bytes);
    return ExitOk;
}

// One word is a bank, whatever it says: "questions.sqlite" means where, "forget questions.sqlite"
// means forget, and a lone "forget" is taken as the name of a bank.
int runKey(const KeyOptions& options) {
    const std::string action = options.words.size() == 2 ? options.words[0] : std::string("where");
    if (action != "where" && action != "forget" && action != "export") {
        messages::error(QStringLiteral("qel key: unknown action \"%1\" (known: where, forget, export)")
                            .arg(QString::fromStdString(action)));
        return ExitError;
    }
    const BankId bank = bankOf(options.words.back());
    const auto store = keys::openBankKeys(keys::defaultFallbackFile());
    try {
        if (action == "forget") return forget(*store, bank);
        if (action == "export") return hand(*store, bank, options.toStandardOutput);
        return where(*store, bank);
    } catch (const keys::KeyStoreError& e) {
        messages::error(e.what());
        return ExitError;
    }
}

}  // namespace

Command keyCommand() {
    return {"key", "Where a bank's keys are kept; forget them; hand the prefix over (export --stdout)",
            [](CLI::App& sub) -> RunCommand {
                // The parser writes into this struct through references, so it has to outlive the
                // setup function; the action's copy of the pointer sees to that.
                auto options = std::make_shared<KeyOptions>();
                sub.add_option(
                       "[ACTION] BANK", options->words,
                       "where (the default): where the bank's keys are kept; forget: forget them; "
                       "export: write the prefix to standard output (needs --stdout). BANK: a file or a PostgreSQL URI")
                    ->required()
                    ->expected(1, 2);
                sub.add_flag("--stdout", options->toStandardOutput,
                             "export: write the prefix to standard output (asked first on a terminal)");
                sub.footer(
                    "Examples: qel key questions.sqlite\n          qel key forget questions.sqlite\n"
                    "          qel key export questions.sqlite --stdout > prefix.txt");
                return [options] { return runKey(*options); };
            }};
}

}  // namespace qel
