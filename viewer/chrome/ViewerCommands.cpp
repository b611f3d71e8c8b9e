/*
 * Carries out the window's commands on the question and answers panes, each reachable by a
 * shortcut, the menu bar or a pane's context menu. The constructor fills the dialog hooks, creates
 * the actions and applies the remembered zoom. Zooming goes through setZoom(), which keeps both
 * panes at one factor. Printing and saving start from the files the panes show, so they first ask
 * pagesShown(). Printing continues after the call returns: printPages() loads a joined page in a
 * separate pane, and whichever signal ends the job first cleans up and emits printed().
 */
#include "viewer/chrome/ViewerCommands.h"

#include "files/PageFile.h"
#include "viewer/chrome/ViewMemory.h"
#include "viewer/panes/BrowserPane.h"
#include "viewer/panes/FindBar.h"
#include "viewer/panes/PlainMessageBox.h"
#include "viewer/services/WindowServices.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <memory>
#include <utility>

using namespace qel;

namespace qel::viewer {

namespace {

const QString PrintPage = QStringLiteral("print.htm");
// Between the question and the answers when printed.
const QByteArray PageBreak("\n<div style=\"page-break-before: always\"></div>\n");

// Failure is reported through error alone, which success leaves untouched. The caller has to pass
// an empty string and test that, since an empty file also gives an empty array.
QByteArray readAll(const QString& path, QString& error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QCoreApplication::translate("ViewerCommands", "Cannot read %1: %2").arg(path, file.errorString());
        return QByteArray();
    }
    return file.readAll();
}

}  // namespace

ViewerCommands::ViewerCommands(WindowServices& window, ViewerCommandsParts parts, QObject* parent)
    : QObject(parent), FWindow(window), FParts(parts) {
    QWidget* dialogParent = FWindow.windowWidget();
    // The whole int32 range can be entered, so no number is free to mean "cancelled"; nullopt does
    // that, and 0 or -1 remain usable Ids.
    askTaskId = [dialogParent]() -> std::optional<int32_t> {
        bool ok = false;
        const int id =
            QInputDialog::getInt(dialogParent, QCoreApplication::translate("ViewerCommands", "Go to task"),
                                 QCoreApplication::translate("ViewerCommands", "Task Id:"), 1,
                                 std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), 1, &ok);
        return ok ? std::optional<int32_t>(id) : std::nullopt;
    };
    // A cancelled dialog gives an empty string, which savePages() takes as "do nothing".
    askFolder = [dialogParent] {
        return QFileDialog::getExistingDirectory(
            dialogParent, QCoreApplication::translate("ViewerCommands", "Save the task's pages into"));
    };
    // Any answer but Yes counts as a refusal.
    confirmReplace = [dialogParent](const QStringList& existing) {
        return showPlainMessage(dialogParent, QMessageBox::Question,
                                QCoreApplication::translate("ViewerCommands", "Save pages"),
                                QCoreApplication::translate("ViewerCommands", "Replace the existing %1?")
                                    .arg(existing.join(QCoreApplication::translate("ViewerCommands", " and "))),
                                QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    // The dialog writes the user's choices into the caller's printer, where print() then looks for
    // a PDF file name.
    askPrinter = [dialogParent](QPrinter& printer) {
        QPrintDialog dialog(&printer, dialogParent);
        dialog.setWindowTitle(QCoreApplication::translate("ViewerCommands", "Print the task's pages"));
        return dialog.exec() == QDialog::Accepted;
    };
    tell = [dialogParent](const QString& message) {
        showPlainMessage(dialogParent, QMessageBox::Information, QStringLiteral("Form1"), message);
    };

    FActions[ViewerCommand::Find] = addAction(QCoreApplication::translate("ViewerCommands", "Find in pages..."),
                                              {QKeySequence::Find}, &ViewerCommands::openFind);
    FActions[ViewerCommand::GoTo] = addAction(QCoreApplication::translate("ViewerCommands", "Go to task..."),
                                              {QKeySequence(Qt::CTRL | Qt::Key_G)}, &ViewerCommands::goToTask);
    FActions[ViewerCommand::ZoomIn] =
        addAction(QCoreApplication::translate("ViewerCommands", "Zoom in"),
                  {QKeySequence::ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Equal)}, &ViewerCommands::zoomIn);
    FActions[ViewerCommand::ZoomOut] = addAction(QCoreApplication::translate("ViewerCommands", "Zoom out"),
                                                 {QKeySequence::ZoomOut}, &ViewerCommands::zoomOut);
    FActions[ViewerCommand::ZoomReset] = addAction(QCoreApplication::translate("ViewerCommands", "Actual size"),
                                                   {QKeySequence(Qt::CTRL | Qt::Key_0)}, &ViewerCommands::zoomReset);
    FActions[ViewerCommand::Print] = addAction(QCoreApplication::translate("ViewerCommands", "Print..."),
                                               {QKeySequence::Print}, &ViewerCommands::print);
    FActions[ViewerCommand::Save] = addAction(QCoreApplication::translate("ViewerCommands", "Save task pages..."),
                                              {QKeySequence::Save}, &ViewerCommands::savePages);

    for (BrowserPane* pane : {FParts.question, FParts.answers}) {
        // With this policy the pane emits customContextMenuRequested instead of opening the web
        // view's own menu.
        pane->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(pane, &QWidget::customContextMenuRequested, this, [this, pane](const QPoint& position) {
            QMenu* menu = paneMenu(pane);
            // popup() returns while the menu is still open, so the menu has to delete itself.
            // Otherwise each request would leave another one behind as a child of the pane.
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(pane->mapToGlobal(position));
        });
        // A page loaded afresh keeps the zoom.
        connect(pane, &QWebEngineView::loadFinished, this, [this, pane] {
            if (!qFuzzyCompare(pane->zoomFactor(), FZoom)) pane->setZoomFactor(FZoom);
        });
    }
    // Runs after the panes' handlers are connected and brings a remembered factor to a known step,
    // writing that step back to the memory.
    setZoom(FParts.memory ? FParts.memory->zoom() : 1.0);

    FMenuActions.add(FActions[ViewerCommand::Save], MenuGroup::FileTask);
    FMenuActions.add(FActions[ViewerCommand::Print], MenuGroup::FileTask);
    for (ViewerCommand command : {ViewerCommand::ZoomIn, ViewerCommand::ZoomOut, ViewerCommand::ZoomReset})
        FMenuActions.add(FActions[command], MenuGroup::ViewZoom);
    FMenuActions.add(FActions[ViewerCommand::GoTo], MenuGroup::GoFind);
    FMenuActions.add(FActions[ViewerCommand::Find], MenuGroup::GoFind);
}

// The action is both a child of the window's widget and added to it: the first gives it an owner,
// the second lets its keys work anywhere in the window without a menu being open.
QAction* ViewerCommands::addAction(const QString& text, const QList<QKeySequence>& keys,
                                   void (ViewerCommands::*slot)()) {
    auto* action = new QAction(text, FWindow.windowWidget());
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, slot);
    FWindow.windowWidget()->addAction(action);
    return action;
}

void ViewerCommands::openFind() {
    FParts.find->open();
}

const QList<double>& ViewerCommands::zoomLevels() {
    static const QList<double> levels{0.25, 0.33, 0.5,  0.67, 0.75, 0.8, 0.9, 1.0, 1.1,
                                      1.25, 1.5,  1.75, 2.0,  2.5,  3.0, 4.0, 5.0};
    return levels;
}

// The one place where FZoom changes, so that both panes and the memory agree with it. For 1.3 the
// search goes from 1.0 (0.3 away) to 1.1 and then 1.25 (0.05 away), and 1.5 is no nearer. A factor
// beyond the ends gives the end step: 10 becomes 5.0.
void ViewerCommands::setZoom(double factor) {
    // The nearest step.
    double nearest = 1.0;
    for (double level : zoomLevels())
        if (std::abs(level - factor) < std::abs(nearest - factor)) nearest = level;
    FZoom = nearest;
    FParts.question->setZoomFactor(FZoom);
    FParts.answers->setZoomFactor(FZoom);
    if (FParts.memory) FParts.memory->setZoom(FZoom);
}

// Takes the first larger step: from 1.0 that is 1.1. The margin of 0.001 keeps rounding from
// choosing the current step again and is far below the smallest distance between steps, 0.05. At
// 5.0 nothing is found and the zoom stays.
void ViewerCommands::zoomIn() {
    for (double level : zoomLevels())
        if (level > FZoom + 0.001) {
            setZoom(level);
            return;
        }
}

// Walks the steps from the largest down, so the first smaller one is the nearest: from 1.0 that is
// 0.9. At 0.25 nothing changes.
void ViewerCommands::zoomOut() {
    const QList<double>& levels = zoomLevels();
    for (auto level = levels.crbegin(); level != levels.crend(); ++level)
        if (*level < FZoom - 0.001) {
            setZoom(*level);
            return;
        }
}

void ViewerCommands::zoomReset() {
    setZoom(1.0);
}

// Only an Id that was entered and not found brings a message; focus goes back to the window after
// a cancel too.
void ViewerCommands::goToTask() {
    const std::optional<int32_t> id = askTaskId();
    if (id && !FWindow.goToTask(*id))
        tell(QCoreApplication::translate("ViewerCommands", "There is no task with Id %1.").arg(*id));
    FWindow.returnFocus();
}

// Needs a file in both panes. It tells the user itself when one is lacking, so callers just
// return.
bool ViewerCommands::pagesShown() {
    if (!FParts.question->shownFile().isEmpty() && !FParts.answers->shownFile().isEmpty()) return true;
    tell(QCoreApplication::translate("ViewerCommands", "No task is shown yet: select one first."));
    return false;
}

void ViewerCommands::print() {
    if (!pagesShown()) return;
    // Shared because printing outlives this function: the callbacks given to printPages() hold
    // copies, and the empty cleanup keeps the printer alive until the job's connections go away
    // with its view.
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(FWindow.shownTaskName());
    const bool chosen = askPrinter(*printer);
    FWindow.returnFocus();
    if (!chosen) return;
    // For a PDF only the file name is taken from the printer; the page writes the file itself and
    // reports through pdfPrintingFinished, not printFinished.
    if (printer->outputFormat() == QPrinter::PdfFormat && !printer->outputFileName().isEmpty()) {
        printToPdf(printer->outputFileName());
        return;
    }
    printPages([printer, this](QWebEngineView* view) { view->print(printer.get()); }, [printer] {});
}

void ViewerCommands::printToPdf(const QString& file) {
    if (!pagesShown()) {
        // A caller waiting for printed() gets its answer even when there was nothing to start.
        emit printed(false, QCoreApplication::translate("ViewerCommands", "No task is shown"));
        return;
    }
    printPages([file](QWebEngineView* view) { view->page()->printToPdf(file); }, [] {});
}

// Takes start to begin the output once the joined page has loaded, and cleanup to run at the end
// of a job that got as far as its view. Errors before that are told and emitted directly, without
// cleanup.
void ViewerCommands::printPages(std::function<void(QWebEngineView*)> start, const std::function<void()>& cleanup) {
    // Both pages joined in one file beside them (where the panes' guard lets
    // pictures load), owner-only like the pages, and removed afterwards.
    const QString path = QFileInfo(FParts.question->shownFile()).dir().filePath(PrintPage);
    QString error;
    const QByteArray question = readAll(FParts.question->shownFile(), error);
    // The answers are read only after the question succeeded, so the first error is the one
    // reported.
    const QByteArray answers = error.isEmpty() ? readAll(FParts.answers->shownFile(), error) : QByteArray();
    if (error.isEmpty()) {
        try {
            PageFile file(path);
            file.write(question.constData(), question.size());
            file.write(PageBreak.constData(), PageBreak.size());
            file.write(answers.constData(), answers.size());
            file.finish();
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
    }
    if (!error.isEmpty()) {
        tell(error);
        emit printed(false, error);
        return;
    }

    // A pane of its own, so that the pages keep the panes' rules while printed
    // (a page can tell): no dialogs, no network, nothing but the page files,
    // the memory limit, and a page that stops answering is closed; a page
    // stopped ends the printing.
    auto* view = new BrowserPane(FParts.question->paneProfile());
    // Every connection below holds its own copy of finish, so the flag has to be shared between
    // the copies for them to see that the job has ended.
    auto finished = std::make_shared<bool>(false);
    const auto finish = [this, view, path, cleanup, finished](bool ok, const QString& message) {
        // A job can send more than one ending, such as a stopped page followed by a failed print.
        // The first call gets false from the exchange and goes on; later ones get true and return,
        // so the cleanup and printed() happen once.
        if (std::exchange(*finished, true)) return;
        QFile::remove(path);
        // finish runs inside a signal of this view or its page, so deleting the view directly
        // would destroy the sender during its own call.
        view->deleteLater();
        cleanup();
        if (!ok) tell(message);
        emit printed(ok, message);
    };
    connect(view->page(), &QWebEnginePage::pdfPrintingFinished, this, [finish](const QString& file, bool ok) {
        finish(ok, ok ? QString()
                      : QCoreApplication::translate("ViewerCommands", "Cannot write the PDF file %1").arg(file));
    });
    connect(view, &QWebEngineView::printFinished, this, [finish](bool ok) {
        finish(ok, ok ? QString() : QCoreApplication::translate("ViewerCommands", "Printing failed"));
    });
    connect(view, &BrowserPane::pageStopped, this, [finish](const QString&, const QString& why) {
        finish(false, QCoreApplication::translate("ViewerCommands",
                                                  "Printing stopped: the pages were stopped while being printed (%1).")
                          .arg(why));
    });
    connect(
        view, &QWebEngineView::loadFinished, this,
        [view, start, finish](bool ok) {
            if (ok)
                start(view);
            else
                finish(false, QCoreApplication::translate("ViewerCommands", "Cannot prepare the pages for printing"));
        },
        Qt::SingleShotConnection);
    // Loading starts only after the connections are made, so that no ending can be missed.
    view->showFile(path);
}

// An empty folder means the user cancelled. The result of savePagesTo() needs no handling here, as
// it reports its own errors.
void ViewerCommands::savePages() {
    if (!pagesShown()) return;
    const QString folder = askFolder();
    if (!folder.isEmpty()) savePagesTo(folder);
    FWindow.returnFocus();
}

// The files are named after the shown task: for a task named T they are T-question.htm and
// T-answers.htm. False also covers a refused replacement, which brings no message because the user
// made that choice.
bool ViewerCommands::savePagesTo(const QString& folder) {
    if (!pagesShown()) return false;
    const QString name = FWindow.shownTaskName();
    const QString sources[] = {FParts.question->shownFile(), FParts.answers->shownFile()};
    const QString targets[] = {QDir(folder).filePath(name + QStringLiteral("-question.htm")),
                               QDir(folder).filePath(name + QStringLiteral("-answers.htm"))};
    // One question covers both files, with names only: if both exist, confirmReplace receives two
    // names and joins them with "and".
    QStringList existing;
    for (const QString& target : targets)
        if (QFileInfo::exists(target)) existing << QFileInfo(target).fileName();
    if (!existing.isEmpty() && !confirmReplace(existing)) return false;

    // Both written before either takes its place: a failure leaves both as they were.
    QString error;
    try {
        // Both files stay open in this array until the second is written. finish() is called in a
        // separate loop for that reason; calling it inside the first loop would put the question
        // in place before the answers had even been read.
        std::unique_ptr<PageFile> files[2];
        for (int i = 0; i < 2 && error.isEmpty(); ++i) {
            const QByteArray bytes = readAll(sources[i], error);
            if (!error.isEmpty()) break;
            // Unlike the temporary file for printing, the saved pages ask for Sync::ToDisk.
            files[i] = std::make_unique<PageFile>(targets[i], PageFile::Sync::ToDisk);
            files[i]->write(bytes.constData(), bytes.size());
        }
        if (error.isEmpty())
            for (auto& file : files) file->finish();
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    if (!error.isEmpty()) {
        tell(error);
        return false;
    }
    return true;
}

// Builds new entries connected to the same slots as the window's actions. The caller must dispose
// of the menu; until then it belongs to the pane.
QMenu* ViewerCommands::paneMenu(BrowserPane* pane) {
    auto* menu = new QMenu(pane);
    QAction* copy =
        menu->addAction(QCoreApplication::translate("ViewerCommands", "Copy"), pane, [pane] { pane->copySelection(); });
    copy->setShortcut(QKeySequence::Copy);
    // The selection is looked at once, while the menu is built, which is why a menu must not be
    // kept for later use.
    copy->setEnabled(pane->hasSelection());
    menu->addAction(QCoreApplication::translate("ViewerCommands", "Select all"), pane,
                    [pane] { pane->triggerPageAction(QWebEnginePage::SelectAll); });
    menu->addSeparator();
    menu->addAction(QCoreApplication::translate("ViewerCommands", "Find in pages..."), this, &ViewerCommands::openFind)
        ->setShortcut(QKeySequence::Find);
    menu->addAction(QCoreApplication::translate("ViewerCommands", "Zoom in"), this, &ViewerCommands::zoomIn)
        ->setShortcut(QKeySequence::ZoomIn);
    menu->addAction(QCoreApplication::translate("ViewerCommands", "Zoom out"), this, &ViewerCommands::zoomOut)
        ->setShortcut(QKeySequence::ZoomOut);
    menu->addAction(QCoreApplication::translate("ViewerCommands", "Actual size"), this, &ViewerCommands::zoomReset)
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
    menu->addSeparator();
    // This only greys the entries out; print() and savePages() still check both panes when chosen.
    const bool shown = !FParts.question->shownFile().isEmpty();
    QAction* print =
        menu->addAction(QCoreApplication::translate("ViewerCommands", "Print..."), this, &ViewerCommands::print);
    print->setShortcut(QKeySequence::Print);
    print->setEnabled(shown);
    QAction* save = menu->addAction(QCoreApplication::translate("ViewerCommands", "Save pages..."), this,
                                    &ViewerCommands::savePages);
    save->setShortcut(QKeySequence::Save);
    save->setEnabled(shown);
    if (!FPaneActions.isEmpty()) {
        menu->addSeparator();
        // Adding actions to a menu does not hand over their ownership, so they survive when this
        // menu is deleted.
        menu->addActions(FPaneActions);
    }
    return menu;
}

}  // namespace qel::viewer
