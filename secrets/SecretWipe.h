#pragma once
// Secrets held in Qt strings (the database password, the content key prefix)
// are overwritten before their memory goes back, with the rtl's WipeBytes.
//
// A Qt string shares its characters with its copies, so only the last holder
// may overwrite them: every holder calls wipeSecret when done, the others'
// calls only let go, and the last one's overwrites. A string that is a
// literal or a view of someone else's memory is only let go.

#include <QByteArray>
#include <QString>

#include <optional>
#include <string>
#include <tuple>

namespace qel {

// Overwrites the characters (the whole buffer, spare room included) when this
// string alone holds them, then empties the string.
void wipeSecret(QString& text);
void wipeSecret(QByteArray& bytes);
void wipeSecret(std::optional<QString>& text);

// The text's Latin-1 bytes, with no other copy of them left behind.
std::string latin1Secret(const QString& text);
// The text's UTF-8 bytes, with no other copy of them left behind.
std::string utf8Secret(const QString& text);

// Wipes the strings it was given when it goes out of scope, whichever way.
template <class... Secrets>
class WipeOnExit {
public:
    explicit WipeOnExit(Secrets&... secrets) : FSecrets(secrets...) {}
    ~WipeOnExit() {
        std::apply([](auto&... secret) { (wipeSecret(secret), ...); }, FSecrets);
    }
    WipeOnExit(const WipeOnExit&) = delete;
    WipeOnExit& operator=(const WipeOnExit&) = delete;

private:
    std::tuple<Secrets&...> FSecrets;
};

}  // namespace qel
