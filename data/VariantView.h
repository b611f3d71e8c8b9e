#pragma once
// A value as the window's tables hold it (a QVariant) seen as bulk readers see
// values (a ValueView): one rule for the stores that read through keys() and
// rows() and for the window's key rule alike. Whole numbers are integers (an
// unsigned one beyond the signed 64-bit range a real, never wrapped round to a
// negative), floating point numbers reals, bytes blobs, and anything else
// (texts, dates, ...) its text in UTF-8, as QVariant writes it.

#include "data/RowScan.h"

#include <QByteArray>
#include <QVariant>

namespace qel::data {

// A text's UTF-8 goes into `text`, which the view then points into; a blob's
// view points into the variant's own bytes. Both must outlive the view.
ValueView variantView(const QVariant& value, QByteArray& text);

}  // namespace qel::data
