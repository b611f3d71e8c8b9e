#pragma once
// What is typed for a bank (or kept for it) tried on the bank before it is
// shown: the bank opened with the password, and the prefix judged on its
// first pages with the judgement qel verify uses (pages/KeyEvidence.h).

#include <QString>

namespace qel::viewer {

struct BankKeyCheck {
    enum class Outcome {
        Fine,         // opened, and the prefix reads as text (or cannot be told)
        WrongPrefix,  // opened, but the first pages do not decipher as text
        Refused,      // the bank would not open: a password wrong or missing
        CannotOpen,   // the bank would not open for another reason
    };
    Outcome outcome = Outcome::Fine;
    QString message;  // what the bank or the judgement said; never a secret
};

// Pages judged at most.
constexpr int JudgedPages = 32;

// `judgePrefix` false: the bank is only opened (a prefix from the
// environment is taken as it is).
BankKeyCheck checkBankKeys(const QString& location, const QString& password, const QString& prefix, bool judgePrefix,
                           bool needsPassword);

}  // namespace qel::viewer
