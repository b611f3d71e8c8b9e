#pragma once
// Colours of HTML source: tags, attribute names and values, comments,
// character references. A block's state carries an open comment or tag on to
// the next line, so that only the lines changed are coloured again.

#include <QSyntaxHighlighter>
#include <QTextCharFormat>

namespace qel::viewer {

class HtmlHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    explicit HtmlHighlighter(QTextDocument* document);

protected:
    void highlightBlock(const QString& text) override;

private:
    QTextCharFormat FTag;
    QTextCharFormat FAttribute;
    QTextCharFormat FValue;
    QTextCharFormat FComment;
    QTextCharFormat FEntity;
};

}  // namespace qel::viewer
