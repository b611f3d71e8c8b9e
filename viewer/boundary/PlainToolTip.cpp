#include "viewer/boundary/PlainToolTip.h"

#include <QTextDocument>

QString qel::viewer::plainToolTip(const QString& text) {
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text;
}
