#pragma once
// Each bank's secrets, kept for that bank: its content key prefix, a Jet file's
// password, a server's password. A bank is filed under its identity (a file's
// canonical path, a server URI without any password), never under what the user
// happened to type. The store is the desktop's keyring where one runs, else an
// owner-only file beside the user's settings file; `where()` says which, for
// the window's About and `qel info`.
//
// Values are secrets: they are never logged or put in a message, and the
// caller wipes its copies (secrets/SecretWipe.h).

#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

namespace qel::keys {

enum class SecretKind { ContentKeyPrefix, DatabasePassword };

// A bank as its keys are filed under, and as messages name it.
struct BankId {
    QString key;    // canonical file path, or the URI without any password
    QString shown;  // for messages and dialogs: the file's name, or server and database
    static BankId of(const QString& location);
};

class BankKeys {
public:
    virtual ~BankKeys() = default;
    // In words: "the desktop keyring (Secret Service)", "the owner-only file ...".
    virtual QString where() const = 0;
    virtual std::optional<QString> find(const BankId& bank, SecretKind kind) = 0;
    // Throws KeyStoreError when the value cannot be kept.
    virtual void remember(const BankId& bank, SecretKind kind, const QString& value) = 0;
    // Whether there was one to forget.
    virtual bool forget(const BankId& bank, SecretKind kind) = 0;
};

class KeyStoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The owner-only file (refused when others may read it).
std::unique_ptr<BankKeys> fileBankKeys(const QString& path);
// The store the user's banks use: the keyring where one answers, else the file
// at `fallbackFile`.
std::unique_ptr<BankKeys> openBankKeys(const QString& fallbackFile);
// <user configuration directory>/qel-viewer/bank-keys
QString defaultFallbackFile();

}  // namespace qel::keys
