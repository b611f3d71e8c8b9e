#pragma once
// PageEditor: the window in which one page is written. Its HTML source
// (coloured, with line numbers, undo and redo, find and replace) beside a
// live preview: a pane of the window's own kind (same profile, same guard, no
// network, no dialogs), shown the page's bytes as they would be saved, a
// moment after the typing stops, so that a long page never holds the typing
// up.
//
// The editor knows nothing of databases: saving is a hook (PageEditing.h
// sets it), as are the questions, so that tests can answer them.

#include "encodings/PageEncoding.h"
#include "viewer/editing/PageSource.h"

#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

class QAction;
class QLabel;
class QTabWidget;

namespace qel::viewer {

class BrowserPane;
class FindReplaceBar;
class PaneProfile;
class SourceEdit;

enum class UnsavedPageChoice { Save, Discard, GoBack };

class PageEditor : public QWidget {
    Q_OBJECT
public:
    // The preview's file lies in the profile's page directory.
    PageEditor(PaneProfile& profile, QWidget* parent = nullptr);
    ~PageEditor() override;

    // Shows a page to edit: `what` names it ("the question page of task 3"),
    // a non-empty `readOnlyReason` makes the editor read-only, saying why.
    void setPage(const QString& what, const QByteArray& page, Encoding fallback, const QString& readOnlyReason);
    // Shown beside `form` where the screen has room (over it where not),
    // brought up with the caret in the source, so that typing goes there.
    void present(const QWidget& form);
    // What is shown now is what the database holds.
    void markSaved();
    // Another user's page in place of the user's, whose text (changed or
    // not) is kept in a second tab.
    void reloadKeeping(const QByteArray& theirs, Encoding fallback);

    bool isModified() const;
    bool isReadOnly() const { return !FReadOnlyReason.isEmpty(); }
    QString readOnlyReason() const { return FReadOnlyReason; }
    Encoding encoding() const { return FEncoding; }
    // The page as it would be saved now, in its encoding.
    QByteArray pageBytes() const;
    // The source's text as typed (no space for a no-break space, as plain text would give).
    QString sourceText() const;
    // The page in UTF-8 from now on, its declaration changed to say so.
    void convertToUtf8();
    // The bytes to save, asking first about characters the encoding lacks;
    // none when the user went back.
    std::optional<QByteArray> bytesToSave();

    // Asks when there are unsaved changes before `what` ("close the
    // editor"): true when the editor closed.
    bool closeAsking(const char* what);
    // Saves through the hook; true when saved.
    bool saveNow();

    SourceEdit* source() const { return FSource; }
    QTabWidget* tabs() const { return FTabs; }
    BrowserPane* preview() const { return FPreview; }
    FindReplaceBar* findBar() const { return FFind; }
    QLabel* banner() const { return FBanner; }
    QAction* saveAction() const { return FSave; }
    QString previewFile() const { return FPreviewFile; }
    // The preview shows the text as it is now (no update pending).
    bool previewCurrent() const { return !FPreviewTimer.isActive(); }

    // How long typing must pause before the preview follows.
    static constexpr int PreviewDelayMilliseconds = 300;

    std::function<bool()> save;
    std::function<UnsavedPageChoice(const char* what)> askUnsaved;
    // The characters the page's encoding lacks: true to convert to UTF-8.
    std::function<bool(Encoding encoding, const QString& missing)> askConversion;

signals:
    // The preview was given the page as it is now.
    void previewShown();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QAction* addCommand(const QString& text, const QKeySequence& keys, const std::function<void()>& run);
    void showPreview();
    // Asks about unsaved changes; true when the editor may close.
    bool settleChanges(const char* what);
    void showBanner();

    QString FWhat;
    QString FReadOnlyReason;
    Encoding FEncoding = Encoding::Utf8;
    bool FByteOrderMark = false;
    QString FLineBreak;
    bool FExact = true;
    QString FPreviewFile;
    QTimer FPreviewTimer;
    QLabel* FBanner;
    QTabWidget* FTabs;
    SourceEdit* FSource;
    FindReplaceBar* FFind;
    BrowserPane* FPreview;
    QAction* FSave = nullptr;
    QAction* FConvert = nullptr;
    bool FClosing = false;  // a close already settled
};

}  // namespace qel::viewer
