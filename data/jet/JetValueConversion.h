#pragma once
// Jet snapshot values and types as the viewer's data layer holds them.

#include <QVariant>

#include "data/FieldInfo.h"
#include "jet/JetSnapshot.h"

namespace qel::data {

FieldKind fieldKindOf(JetType type);

// Null as a null QVariant; integers as qlonglong, Yes/No as bool, Single,
// Double and Currency as double, Date/Time as a QDateTime (UTC, so that no
// stored time falls into a daylight-saving gap), text as QString, bytes as
// QByteArray.
QVariant toVariant(const JetValue& value);

}  // namespace qel::data
