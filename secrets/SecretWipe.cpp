#include "secrets/SecretWipe.h"

#include "rtl/SecureWipe.h"

#include <type_traits>

namespace qel {

namespace {

// The string's whole buffer, from the room before its first character to the
// end of its capacity: earlier contents may lie anywhere in it.
template <class String>
void overwriteBuffer(String& text) {
    using Char = std::remove_reference_t<decltype(*text.data())>;
    // capacity() counts the whole buffer, the room before the first character too.
    Char* first = text.data() - text.data_ptr().freeSpaceAtBegin();  // no copy: the buffer is not shared
    WipeBytes(first, 0, size_t(text.capacity()) * sizeof(Char));
}

template <class String>
void wipe(String& text) {
    if (text.isDetached()) overwriteBuffer(text);
    text.clear();
}

}  // namespace

void wipeSecret(QString& text) {
    wipe(text);
}

void wipeSecret(QByteArray& bytes) {
    wipe(bytes);
}

void wipeSecret(std::optional<QString>& text) {
    if (text) wipe(*text);
    text.reset();
}

std::string latin1Secret(const QString& text) {
    QByteArray bytes = text.toLatin1();
    std::string result(bytes.constData(), size_t(bytes.size()));
    wipeSecret(bytes);
    return result;
}

std::string utf8Secret(const QString& text) {
    QByteArray bytes = text.toUtf8();
    std::string result(bytes.constData(), size_t(bytes.size()));
    wipeSecret(bytes);
    return result;
}

}  // namespace qel
