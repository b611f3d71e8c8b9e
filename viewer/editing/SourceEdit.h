#pragma once
// SourceEdit: a plain-text editor for page source with line numbers in a
// margin on its left. Undo and redo are the text document's own.

#include <QPlainTextEdit>

namespace qel::viewer {

class SourceEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit SourceEdit(QWidget* parent = nullptr);

    int lineNumberWidth() const;
    void paintLineNumbers(QPaintEvent* event);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateMargin();

    QWidget* FLineNumbers;
};

}  // namespace qel::viewer
