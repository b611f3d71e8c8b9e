#pragma once
// Whole-file reads and writes for the Qt-based tests, and the error text of a
// call expected to throw.

#include <QByteArray>
#include <QString>

#include <exception>
#include <type_traits>
#include <utility>

namespace qeltest {

// The file's bytes; "<missing>" when it cannot be read, so that a comparison
// with the expected bytes fails and shows why.
QByteArray readFile(const QString& path);

// Replaces the file's content; false when it cannot be written.
[[nodiscard]] bool writeFile(const QString& path, const QByteArray& content);

// SHA-256 of the file's bytes, to check that a file did not change.
QByteArray fileChecksum(const QString& path);

// The message of the `E` that `action` throws, empty when it throws nothing:
// QVERIFY2(thrownMessage<DataError>([&] { ... }).contains("t_Tasks"), ...).
template <class E, class Action>
QString thrownMessage(Action&& action) {
    try {
        std::forward<Action>(action)();
    } catch (const E& error) {
        if constexpr (std::is_base_of_v<std::exception, E>)
            return QString::fromUtf8(error.what());
        else
            return error.text();
    }
    return QString();
}

}  // namespace qeltest
