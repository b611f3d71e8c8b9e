/*
 * Escapes a tool tip's markup only when Qt might take it for rich text.
 */
#include "viewer/boundary/PlainToolTip.h"

#include <QTextDocument>

namespace qel::viewer {

QString plainToolTip(const QString& text) {
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text;
}

}  // namespace qel::viewer
