#pragma once
// SearchPanel: finds which tasks mention a text (Ctrl+Shift+F), beside the
// grids. A field, the options (case, whole word, regular expression; where:
// captions, questions, answers), and the results as they arrive: task Id,
// caption, where it matched and the snippet with the match marked, in table
// order, at most ResultLimit of them (the status says how many in all, and
// where a match may be missing). The search runs in the background
// (TaskSearch.h) with its progress and a Stop button; closing the panel stops
// it and gives the results' memory back. Enter or a click on a result asks the window to show that
// task and find the match in its panes. Outside text is shown as plain text.

#include "viewer/search/TaskSearch.h"
#include "viewer/services/ActionCollection.h"

#include <QFrame>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QAction;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace qel::viewer {

// What the panel needs of the window's bank for a search: the request with
// the location, secrets and fallback encoding filled in.
using SearchBank = std::function<TaskSearchRequest()>;

class SearchPanel : public QFrame {
    Q_OBJECT
public:
    SearchPanel(SearchBank bank, QWidget* parent = nullptr);

    // Shows the panel with the focus in its field.
    void open();
    // Find in all tasks (Ctrl+Shift+F), in the Go menu; the window adds it to
    // itself for its key. It runs beforeOpen when the panel is hidden, then open().
    QAction* openAction() const { return FOpenAction; }
    const ActionCollection& actions() const { return FActions; }
    std::function<void()> beforeOpen;
    void close();
    // Starts a search for the field's text with the options set.
    void search();
    void stop();
    bool searching() const { return FSearch->running(); }

    QLineEdit* field() const { return FField; }
    QCheckBox* caseOption() const { return FCase; }
    QCheckBox* wholeWordOption() const { return FWholeWord; }
    QCheckBox* regexOption() const { return FRegex; }
    QCheckBox* inCaptions() const { return FCaptions; }
    QCheckBox* inQuestions() const { return FQuestions; }
    QCheckBox* inAnswers() const { return FAnswers; }
    QPushButton* stopButton() const { return FStopButton; }
    QProgressBar* progress() const { return FProgress; }
    QTreeWidget* results() const { return FResults; }
    // The most results kept; past it the status says how many there were.
    static constexpr int ResultLimit = 10000;
    // "12 results", "10000 of 32770 results shown", "Stopped: 3 results",
    // the pages not searched to their end, an error.
    QString status() const;
    // The hit a result item shows.
    const SearchHit& hitOf(const QTreeWidgetItem* item) const;

signals:
    // Enter or a click on a result: show this task and find the match.
    void resultChosen(int32_t taskId, const QString& matched);
    void closed();
    // A search ended (its end, Stop, or an error).
    void searchEnded();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* FOpenAction;
    ActionCollection FActions;
    void addHits(const QList<SearchHit>& hits);
    void choose(QTreeWidgetItem* item);
    void ended(bool stopped, const QString& error);
    void setStatus(const QString& text);
    // Empties the list and gives its memory back.
    void releaseResults();

    SearchBank FBank;
    TaskSearch* FSearch;
    QLineEdit* FField;
    QCheckBox* FCase;
    QCheckBox* FWholeWord;
    QCheckBox* FRegex;
    QCheckBox* FCaptions;
    QCheckBox* FQuestions;
    QCheckBox* FAnswers;
    QPushButton* FSearchButton;
    QPushButton* FStopButton;
    QProgressBar* FProgress;
    QLabel* FStatus;
    QTreeWidget* FResults;
    QList<SearchHit> FHits;
    SearchProgress FTally;
};

}  // namespace qel::viewer
