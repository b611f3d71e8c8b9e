#pragma once
// The user guide, shipped inside the program and shown offline: its Markdown in
// a text browser that follows only the guide's own "#section" links and loads
// nothing else (no images, no files, no network).

#include <QDialog>

class QTextBrowser;

namespace qel::viewer {

class UserGuide : public QDialog {
    Q_OBJECT
public:
    explicit UserGuide(QWidget* parent);

    // Scrolls to the section whose heading is `heading` (the top when none is).
    void showSection(const QString& heading);
    QTextBrowser* browser() const { return FBrowser; }

    // The section that says most about `focus` and its parents, or "".
    static QString sectionFor(const QWidget* focus);

private:
    QTextBrowser* FBrowser;
};

}  // namespace qel::viewer
