#pragma once
// FindBar: finds text in the two panes as one document, the question's page
// first and then the answers'. Shows "n of m" over both; Next and Previous (or
// Enter, Shift+Enter, F3, Shift+F3) go through the matches and from one pane
// into the other; Esc closes the bar and clears the marks. When the panes show
// another task the search is made again.

#include <QFrame>

#include <array>

class QLabel;
class QLineEdit;
class QToolButton;
class QWebEngineFindTextResult;

namespace qel::viewer {

class BrowserPane;

class FindBar : public QFrame {
    Q_OBJECT
public:
    FindBar(BrowserPane* question, BrowserPane* answers, QWidget* parent = nullptr);

    // Shows the bar with the focus in its text field.
    void open();
    void close();
    void findNext();
    void findPrevious();

    QLineEdit* field() const { return FField; }
    // "3 of 12", "No matches", or empty while there is nothing to find.
    QString status() const;

signals:
    // A search or a step has its answer (status() is up to date).
    void searched();
    // The bar was closed (Esc, its button, or close()).
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void search();
    void step(bool backward);
    void enterPane(int pane, bool backward);
    void onResult(int pane, int generation, const QWebEngineFindTextResult& result);
    void showStatus();
    int total() const { return FCounts[0] + FCounts[1]; }

    std::array<BrowserPane*, 2> FPanes;
    QLineEdit* FField;
    QLabel* FStatus;
    QToolButton* FPrevious;
    QToolButton* FNext;
    QToolButton* FClose;
    std::array<int, 2> FCounts{};
    int FActive = 0;       // the pane holding the current match
    int FActiveMatch = 0;  // its number in that pane, from 1; 0: none
    int FPendingResults = 0;
    // Answers to an older search are ignored.
    int FGeneration = 0;
};

}  // namespace qel::viewer
