/*
 * A window for editing one page's source with a live preview beside it. setPage turns bytes into
 * text and remembers the encoding, byte order mark and line breaks; pageBytes turns the text back
 * with the same three, for the preview and for saving alike. Typing restarts a timer that ends in
 * showPreview. Storing the page is left to the save hook, whose owner takes the bytes from
 * bytesToSave and calls markSaved afterwards. Each way of closing passes through settleChanges
 * once, with FClosing noting that it is done.
 */
#include "viewer/editing/PageEditor.h"

#include "files/PageFile.h"
#include "viewer/editing/FindReplaceBar.h"
#include "viewer/editing/HtmlHighlighter.h"
#include "viewer/editing/SourceEdit.h"
#include "viewer/panes/BrowserPane.h"
#include "viewer/panes/PageDirectory.h"
#include "viewer/panes/PageGuard.h"
#include "viewer/panes/PlainMessageBox.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWebEngineScript>

#include <algorithm>

using namespace qel;

namespace qel::viewer {

namespace {

// Editors of the same profile write their preview under this one name, so an editor must give it
// up before the next one uses it.
const QString PreviewPage = QStringLiteral("edit.htm");

// The text in what is the untranslated end of "before you ...", such as "close the editor". It is
// looked up in the context LeavingPrompt, so callers mark it with QT_TRANSLATE_NOOP in that
// context.
UnsavedPageChoice askAboutUnsavedPage(QWidget* editor, const char* what) {
    const int choice = askPlainChoice(
        editor, QMessageBox::Question, editor->windowTitle(),
        QCoreApplication::translate("PageEditor", "The page has changes that are not saved. Save them before you %1?")
            .arg(QCoreApplication::translate("LeavingPrompt", what)),
        {{QCoreApplication::translate("PageEditor", "Save"), QMessageBox::AcceptRole},
         {QCoreApplication::translate("PageEditor", "Discard"), QMessageBox::DestructiveRole},
         {QCoreApplication::translate("PageEditor", "Go back"), QMessageBox::RejectRole}});
    return choice == 0 ? UnsavedPageChoice::Save : choice == 1 ? UnsavedPageChoice::Discard : UnsavedPageChoice::GoBack;
}

// At most 20 of the missing characters are named, so a text full of them does not swell the
// question. Only the first button gives true.
bool askAboutConversion(QWidget* editor, Encoding encoding, const QString& missing) {
    return askPlainChoice(
               editor, QMessageBox::Question, editor->windowTitle(),
               QCoreApplication::translate("PageEditor",
                                           "The page is in %1, which has no %2. Save it in UTF-8 instead (its declared "
                                           "charset changed to say so)?")
                   .arg(QLatin1String(encodingName(encoding)), missing.left(20)),
               {{QCoreApplication::translate("PageEditor", "Save in UTF-8"), QMessageBox::AcceptRole},
                {QCoreApplication::translate("PageEditor", "Go back"), QMessageBox::RejectRole}}) == 0;
}

SourceEdit* newSource(QWidget* parent) {
    auto* source = new SourceEdit(parent);
    source->setAccessibleName(QCoreApplication::translate("PageEditor", "Page source"));
    // The document becomes the highlighter's parent and deletes it, so no pointer is kept.
    new HtmlHighlighter(source->document());
    return source;
}

}  // namespace

PageEditor::PageEditor(PaneProfile& profile, QWidget* parent)
    : QWidget(parent, Qt::Window),
      FPreviewFile(pageFilePath(profile.guard()->directory(), PreviewPage)),
      FBanner(new QLabel(this)),
      FTabs(new QTabWidget(this)),
      FSource(newSource(FTabs)),
      FFind(new FindReplaceBar(this)),
      FPreview(new BrowserPane(profile, this)) {
    setObjectName(QStringLiteral("PageEditor"));
    FTabs->setAccessibleName(QCoreApplication::translate("PageEditor", "Page sources"));
    FPreview->setAccessibleName(QCoreApplication::translate("PageEditor", "Preview"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Hooks like those of PageEditing: they can be replaced to answer without a dialog.
    askUnsaved = [this](const char* what) { return askAboutUnsavedPage(this, what); };
    askConversion = [this](Encoding encoding, const QString& missing) {
        return askAboutConversion(this, encoding, missing);
    };
    FBanner->setTextFormat(Qt::PlainText);
    FBanner->setWordWrap(true);
    FBanner->setMargin(4);
    FTabs->addTab(FSource, QCoreApplication::translate("PageEditor", "Page"));
    FTabs->setTabsClosable(true);
    // Takes the close button off the page's own tab; the check of the index below holds where a
    // style puts the button on the other side.
    FTabs->tabBar()->setTabButton(0, QTabBar::RightSide, nullptr);
    connect(FTabs, &QTabWidget::tabCloseRequested, this, [this](int index) {
        // Only a kept text can be closed; the page's own tab stays.
        if (index == 0) return;
        QWidget* kept = FTabs->widget(index);
        // removeTab does not delete the widget. If this tab was the one shown, currentChanged
        // moves the find bar to another source before the kept one goes.
        FTabs->removeTab(index);
        kept->deleteLater();
    });
    connect(FTabs, &QTabWidget::currentChanged, this,
            [this] { FFind->setEditor(qobject_cast<SourceEdit*>(FTabs->currentWidget())); });
    // Needed once by hand: the first addTab made its tab current before the connection above was
    // there.
    FFind->setEditor(FSource);

    // The menu gives each command its mnemonic; the toolbar keeps them one click away.
    auto* menuBar = new QMenuBar(this);
    QMenu* fileMenu = menuBar->addMenu(QCoreApplication::translate("PageEditor", "&File"));
    QMenu* editMenu = menuBar->addMenu(QCoreApplication::translate("PageEditor", "&Edit"));
    auto* toolbar = new QToolBar(this);
    FSave = addCommand(QCoreApplication::translate("PageEditor", "&Save"), QKeySequence::Save, [this] { saveNow(); });
    FConvert = addCommand(QCoreApplication::translate("PageEditor", "&Convert to UTF-8"), QKeySequence(),
                          [this] { convertToUtf8(); });
    // Escape works in two steps: with the focus in the find bar it hides the bar and returns to
    // the source, otherwise it closes the editor, asking about unsaved changes in closeEvent.
    QAction* closeEditor =
        addCommand(QCoreApplication::translate("PageEditor", "C&lose"), QKeySequence(Qt::Key_Escape), [this] {
            if (FFind->isVisible() && FFind->isAncestorOf(QApplication::focusWidget())) {
                FFind->hide();
                FSource->setFocus();
                return;
            }
            close();
        });
    QAction* undo =
        addCommand(QCoreApplication::translate("PageEditor", "&Undo"), QKeySequence(), [this] { FSource->undo(); });
    QAction* redo =
        addCommand(QCoreApplication::translate("PageEditor", "&Redo"), QKeySequence(), [this] { FSource->redo(); });
    QAction* find = addCommand(QCoreApplication::translate("PageEditor", "&Find"), QKeySequence::Find,
                               [this] { FFind->open(false); });
    QAction* replace = addCommand(QCoreApplication::translate("PageEditor", "R&eplace"),
                                  QKeySequence(Qt::CTRL | Qt::Key_H), [this] { FFind->open(true); });
    fileMenu->addActions({FSave, FConvert});
    fileMenu->addSeparator();
    fileMenu->addAction(closeEditor);
    editMenu->addActions({undo, redo});
    editMenu->addSeparator();
    editMenu->addActions({find, replace});
    toolbar->addActions({FSave, undo, redo, find, replace, FConvert, closeEditor});

    auto* left = new QWidget(this);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(FTabs);
    leftLayout->addWidget(FFind);
    auto* split = new QSplitter(this);
    split->addWidget(left);
    split->addWidget(FPreview);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);
    split->setChildrenCollapsible(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(menuBar);
    layout->addWidget(toolbar);
    layout->addWidget(FBanner);
    layout->addWidget(split, 1);
    resize(1000, 640);
    split->setSizes({500, 500});

    FPreviewTimer.setSingleShot(true);
    FPreviewTimer.setInterval(PreviewDelayMilliseconds);
    connect(&FPreviewTimer, &QTimer::timeout, this, &PageEditor::showPreview);
    // Starting a running timer begins its wait anew, so the preview is written after a pause in
    // typing, not at each key.
    connect(FSource, &QPlainTextEdit::textChanged, &FPreviewTimer, qOverload<>(&QTimer::start));
    // Comes when the modified state flips, not at each change, which is enough for the banner's ",
    // not saved".
    connect(FSource->document(), &QTextDocument::modificationChanged, this, &PageEditor::showBanner);
}

// For an editor deleted without being closed, as PageEditing's destructor does. After a close the
// file is already removed, and one found under that name may belong to the next editor.
PageEditor::~PageEditor() {
    if (!FClosing) QFile::remove(FPreviewFile);
}

// A command with keys is also added to the window itself, so its shortcut does not depend on the
// menu or toolbar. One without keys is reached through those alone.
QAction* PageEditor::addCommand(const QString& text, const QKeySequence& keys, const std::function<void()>& run) {
    auto* action = new QAction(text, this);
    if (!keys.isEmpty()) {
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
    }
    connect(action, &QAction::triggered, this, run);
    return action;
}

void PageEditor::present(const QWidget& form) {
    const QScreen* screen = form.screen();
    if (screen) {
        const QRect available = screen->availableGeometry();
        const QRect beside = form.frameGeometry();
        // Keeps 16 pixels of the screen's width and 40 of its height free.
        const QSize size = QSize(width(), height()).boundedTo(available.size() - QSize(16, 40));
        resize(size);
        // Right of the form, else left of it, else as far right as the screen allows.
        int x = beside.right() + 1;
        // On a screen from 0 to 1919 with an editor 1000 wide, a form ending at 799 gives x = 800,
        // which fits (1816). A form from 200 to 1199 gives 2216 on the right and -816 on the left,
        // so x becomes 1919 - 1000 - 16 = 903.
        if (x + size.width() + 16 > available.right()) x = beside.left() - size.width() - 16;
        if (x < available.left()) x = available.right() - size.width() - 16;
        const int y = std::clamp(beside.top(), available.top(), available.bottom() - size.height() - 40);
        move(std::max(x, available.left()), std::max(y, available.top()));
    }
    show();
    raise();
    activateWindow();
    FSource->setFocus();
}

// Starts over with a page, both for the first opening and from reloadKeeping. The encoding, byte
// order mark and line break must be set before pageBytes is called, as it builds on all three.
void PageEditor::setPage(const QString& what, const QByteArray& page, Encoding fallback,
                         const QString& readOnlyReason) {
    FWhat = what;
    FReadOnlyReason = readOnlyReason;
    const PageSource source = readPageSource(page, fallback);
    FEncoding = source.encoding;
    FByteOrderMark = source.byteOrderMark;
    FLineBreak = source.lineBreak;
    FSource->setPlainText(source.text);
    // Exact when the text, as the editor holds it, gives the page's bytes back.
    FExact = pageBytes() == page;
    FSource->document()->setModified(false);
    FSource->setReadOnly(isReadOnly());
    FSave->setEnabled(!isReadOnly());
    FConvert->setEnabled(!isReadOnly());
    setWindowTitle(QCoreApplication::translate("PageEditor", "Edit %1").arg(what));
    // Called outright, as modificationChanged stays silent when the flag does not flip. It comes
    // before showPreview, whose message on failure would otherwise be overwritten.
    showBanner();
    // setPlainText has started the timer; the preview is shown at once instead of a second time
    // later.
    FPreviewTimer.stop();
    showPreview();
}

void PageEditor::showBanner() {
    QStringList lines;
    // Task 5 gives "The question page of task 5", the encoding and, with changes, ", not saved".
    // The test for an empty FWhat guards FWhat[0], since the banner can be asked for before a page
    // is set.
    lines << QStringLiteral("%1, %2%3")
                 .arg(FWhat.isEmpty() ? QString() : FWhat[0].toUpper() + FWhat.mid(1),
                      QLatin1String(encodingName(FEncoding)),
                      isModified() ? QCoreApplication::translate("PageEditor", ", not saved") : QString());
    if (isReadOnly()) lines << QCoreApplication::translate("PageEditor", "Read-only: ") + FReadOnlyReason;
    if (!FExact)
        lines << QCoreApplication::translate(
                     "PageEditor", "Some bytes of this page are not valid %1: they are shown as \uFFFD and saved so.")
                     .arg(QLatin1String(encodingName(FEncoding)));
    FBanner->setText(lines.join('\n'));
}

// To be called once the page is stored. What is stored now came from the editor's text, so the
// notice about invalid bytes no longer applies. A kept text in another tab still counts as
// unsaved.
void PageEditor::markSaved() {
    FSource->document()->setModified(false);
    FExact = true;
    showBanner();
}

// The user's text is copied to its own tab first: setPage replaces the source's text and clears
// its undo history, so nothing else would bring it back.
void PageEditor::reloadKeeping(const QByteArray& theirs, Encoding fallback) {
    SourceEdit* kept = newSource(FTabs);
    kept->setPlainText(sourceText());
    FTabs->addTab(kept, QCoreApplication::translate("PageEditor", "Your text (not saved)"));
    const QString what = FWhat;
    const QString reason = FReadOnlyReason;
    setPage(what, theirs, fallback, reason);
    FTabs->setCurrentIndex(0);
}

bool PageEditor::isModified() const {
    // A second tab holds text that was never stored, so closing the window asks about it even when
    // the page itself is unchanged.
    return FSource->document()->isModified() || FTabs->count() > 1;
}

QString PageEditor::sourceText() const {
    // toPlainText would turn no-break spaces into plain ones and so change the page on saving. The
    // raw text keeps them but has paragraph separators between lines, which become '\n' here.
    QString text = FSource->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

QByteArray PageEditor::pageBytes() const {
    // The qualified name is needed: the method hides the free function of the same name.
    return qel::viewer::pageBytes(sourceText(), FEncoding, FByteOrderMark, FLineBreak);
}

void PageEditor::convertToUtf8() {
    if (isReadOnly() || FEncoding == Encoding::Utf8) return;
    const QString converted = declaringUtf8(sourceText());
    // One step of undo, the cursor where it was.
    QTextCursor all(FSource->document());
    all.select(QTextCursor::Document);
    // insertText through a cursor can be undone, whereas setPlainText would clear the undo
    // history.
    all.insertText(converted);
    FEncoding = Encoding::Utf8;
    FByteOrderMark = false;
    // The insertion may have refreshed the banner while FEncoding still held the old value.
    showBanner();
}

// Say π was typed into a windows-1252 page: the code page lacks it, so the user is asked. On yes
// the text and FEncoding change first, and the bytes returned are UTF-8; on no there is no value
// and the caller gives up the save.
std::optional<QByteArray> PageEditor::bytesToSave() {
    const QString missing = missingCharacters(sourceText(), FEncoding);
    if (!missing.isEmpty()) {
        if (!askConversion(FEncoding, missing)) return std::nullopt;
        convertToUtf8();
    }
    return pageBytes();
}

bool PageEditor::saveNow() {
    // Until an owner has set the hook there is nowhere to save to, which counts as a failed save.
    if (isReadOnly() || !save) return false;
    return save();
}

// True means that the editor may close. Choosing Save gives the result of the save, so a conflict,
// a refused conversion or an error keeps the editor open.
bool PageEditor::settleChanges(const char* what) {
    if (!isModified()) return true;
    switch (askUnsaved(what)) {
        case UnsavedPageChoice::GoBack:
            return false;
        case UnsavedPageChoice::Save:
            return saveNow();
        case UnsavedPageChoice::Discard:
            return true;
    }
    return false;
}

// For owners that must close the editor before they go on. FClosing is set before close, so
// closeEvent does not ask again, and a second call on a closing editor returns true without a
// question.
bool PageEditor::closeAsking(const char* what) {
    if (!FClosing && !settleChanges(what)) return false;
    FClosing = true;
    close();
    return true;
}

// Also reached from the window's own close button and the Close command, where nobody has asked
// yet.
void PageEditor::closeEvent(QCloseEvent* event) {
    if (!FClosing && !settleChanges(QT_TRANSLATE_NOOP("LeavingPrompt", "close the editor"))) {
        event->ignore();
        return;
    }
    FClosing = true;
    // A timer still running would write the preview file again after its removal.
    FPreviewTimer.stop();
    // Now, not when deleted: the next editor's preview may have the name by then.
    QFile::remove(FPreviewFile);
    event->accept();
}

void PageEditor::showPreview() {
    // The bytes the pane would be given: the same encoding rules apply.
    const QByteArray bytes = pageBytes();
    try {
        PageFile file(FPreviewFile);
        file.write(bytes.constData(), bytes.size());
        file.finish();
    } catch (const std::exception& e) {
        // The preview shown before stays, and the message stands until showBanner next writes the
        // banner.
        FBanner->setText(QCoreApplication::translate("PageEditor", "The preview cannot be shown: ") +
                         QString::fromUtf8(e.what()));
        return;
    }
    // Read before the new load, which starts at the top of the page; loadFinished then scrolls
    // back, so the preview does not jump while the user types.
    const QPointF scrolled = FPreview->page()->scrollPosition();
    FPreview->showFile(FPreviewFile);
    if (!scrolled.isNull()) {
        QPointer<BrowserPane> preview(FPreview);
        connect(
            FPreview, &QWebEngineView::loadFinished, this,
            [preview, scrolled] {
                if (preview)
                    preview->page()->runJavaScript(
                        QStringLiteral("window.scrollTo(%1, %2)").arg(scrolled.x()).arg(scrolled.y()),
                        QWebEngineScript::ApplicationWorld);
            },
            Qt::SingleShotConnection);
    }
    emit previewShown();
}

}  // namespace qel::viewer
