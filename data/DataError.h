#pragma once
// The data layer's one error type. Every failure of the data layer (a file that
// cannot be opened, a missing table or field, a refused filter, a failed write)
// is a DataError whose message names what is wrong; the window shows it in its
// error box.

#include "rtl/Exception.h"

#include <QString>

namespace qel::data {

class DataError : public Exception {
public:
    explicit DataError(const QString& message) : Exception(message.toStdString()) {}
    QString text() const { return QString::fromStdString(Message()); }
};

}  // namespace qel::data
