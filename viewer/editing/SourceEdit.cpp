/*
 * Shows page source unwrapped in a fixed-width font, with line numbers in a strip beside the text.
 * The strip is a child widget lying in the viewport's left margin; it holds no state and asks the
 * editor for its width and its painting. Margin and strip both take their width from
 * lineNumberWidth(), and updateRequest keeps the strip in step with scrolling and repainting.
 */
#include "viewer/editing/SourceEdit.h"

#include <QFontDatabase>
#include <QPainter>
#include <QTextBlock>

namespace qel::viewer {

namespace {

class LineNumbers : public QWidget {
public:
    explicit LineNumbers(SourceEdit* editor) : QWidget(editor), FEditor(editor) {}
    QSize sizeHint() const override { return QSize(FEditor->lineNumberWidth(), 0); }

protected:
    void paintEvent(QPaintEvent* event) override { FEditor->paintLineNumbers(event); }

private:
    SourceEdit* FEditor;
};

}  // namespace

SourceEdit::SourceEdit(QWidget* parent) : QPlainTextEdit(parent), FLineNumbers(new LineNumbers(this)) {
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setLineWrapMode(QPlainTextEdit::NoWrap);
    // Measured after setFont(), since the width of a space depends on the font.
    setTabStopDistance(fontMetrics().horizontalAdvance(QLatin1Char(' ')) * 4);
    connect(this, &QPlainTextEdit::blockCountChanged, this, &SourceEdit::updateMargin);
    connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect& rect, int dy) {
        if (dy)
            FLineNumbers->scroll(0, dy);
        else
            FLineNumbers->update(0, rect.y(), FLineNumbers->width(), rect.height());
    });
    updateMargin();
}

int SourceEdit::lineNumberWidth() const {
    int digits = 1;
    for (int lines = std::max(1, blockCount()); lines >= 10; lines /= 10) ++digits;
    return 8 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * std::max(digits, 3);
}

// A changed margin resizes the viewport, which brings resizeEvent() and with it the strip's new
// width.
void SourceEdit::updateMargin() {
    setViewportMargins(lineNumberWidth(), 0, 0, 0);
}

void SourceEdit::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    const QRect area = contentsRect();
    FLineNumbers->setGeometry(QRect(area.left(), area.top(), lineNumberWidth(), area.height()));
}

void SourceEdit::paintLineNumbers(QPaintEvent* event) {
    QPainter painter(FLineNumbers);
    painter.fillRect(event->rect(), palette().color(QPalette::AlternateBase));
    painter.setPen(palette().color(QPalette::PlaceholderText));
    // Only the lines in view are painted: a long page costs no more than a short one.
    QTextBlock block = firstVisibleBlock();
    int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
    const int width = FLineNumbers->width() - 4;
    while (block.isValid() && top <= event->rect().bottom()) {
        const int height = qRound(blockBoundingRect(block).height());
        if (block.isVisible() && top + height >= event->rect().top())
            painter.drawText(0, top, width, fontMetrics().height(), Qt::AlignRight,
                             QString::number(block.blockNumber() + 1));
        // Blocks above the area to repaint are not drawn, but their height still counts towards
        // the next one's place.
        top += height;
        block = block.next();
    }
}

}  // namespace qel::viewer
