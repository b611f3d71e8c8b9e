#pragma once
// TForm1Probe: the tests' one way to the window's parts beyond its components
// (a friend of TForm1), so that the form keeps them private and a new feature
// adds no public field.

#include "viewer/Unit1.h"
#include "viewer/bank/WindowBank.h"
#include "viewer/chrome/MainMenu.h"
#include "viewer/chrome/ViewMemory.h"
#include "viewer/chrome/ViewerCommands.h"
#include "viewer/chrome/WindowLayout.h"
#include "viewer/display/KeyPrefixNotice.h"
#include "viewer/display/NoticeBand.h"
#include "viewer/display/TaskDisplay.h"
#include "viewer/editing/PageEditing.h"
#include "viewer/panes/FindBar.h"
#include "viewer/search/SearchPanel.h"

#include <QLabel>

namespace qeltest {

class TForm1Probe {
public:
    explicit TForm1Probe(TForm1& form) : FForm(form) {}

    // What the window grows by while the search panel is open.
    static constexpr int SearchPanelWidth = TForm1::SearchPanelWidth;

    qel::viewer::ViewerCommands* commands() const { return FForm.FCommands; }
    qel::viewer::PageEditing* editing() const { return FForm.FEditing; }
    qel::viewer::MainMenu* menu() const { return FForm.FMenu; }
    qel::viewer::ViewMemory* memory() const { return FForm.FMemory; }
    qel::viewer::WindowLayout* layout() const { return FForm.FLayout; }
    qel::viewer::KeyPrefixNotice* notice() const { return FForm.FNotices->notice(); }
    qel::viewer::FindBar* findBar() const { return FForm.FFindBar; }
    qel::viewer::SearchPanel* search() const { return FForm.FSearch; }
    QAction* findInTasks() const { return FForm.FSearch->openAction(); }
    QAction* answersOneByOne() const { return FForm.FDisplay->answersOneByOne(); }
    QLabel* readOnlyHint() const { return FForm.FReadOnlyHint; }
    QLabel* rowNote() const { return FForm.FNotices->rowNote(); }
    QLabel* pageDirectoryNote() const { return FForm.FNotices->pageDirectoryNote(); }
    const QList<QAction*>& navigatorActions() const { return FForm.FNavigatorActions; }
    // The area the controls sit on, below the menu bar.
    QWidget* clientArea() const { return FForm.FFrame.canvas; }
    // Its questions about unposted edits and deletions (askUnpostedEdit, askTaskDeletion).
    qel::viewer::WindowBank& bank() const { return *FForm.FBank; }

private:
    TForm1& FForm;
};

inline TForm1Probe probe(TForm1& form) {
    return TForm1Probe(form);
}

}  // namespace qeltest
