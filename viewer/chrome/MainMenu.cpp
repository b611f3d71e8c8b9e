#include "viewer/chrome/MainMenu.h"

#include "viewer/chrome/OpenDatabaseDialog.h"
#include "viewer/chrome/ViewMemory.h"
#include "viewer/chrome/ViewerCommands.h"
#include "viewer/grids/NavigatorKeys.h"

#include <QAction>
#include <QMessageBox>
#include <QtGlobal>

namespace {

QAction* windowAction(QWidget* window, const QString& text, const QKeySequence& keys) {
    auto* action = new QAction(text, window);
    action->setShortcut(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    window->addAction(action);
    return action;
}

}  // namespace

MainMenu::MainMenu(MainMenuTargets targets, QWidget* parent) : QMenuBar(parent), FTargets(std::move(targets)) {
    setObjectName(QStringLiteral("MainMenu"));
    askLocation = [this] { return OpenDatabaseDialog::ask(FTargets.window); };
    ViewerCommands* commands = FTargets.commands;
    const QList<QAction*>& navigator = FTargets.navigator;

    FFile = addMenu(QStringLiteral("&File"));
    FOpen = windowAction(FTargets.window, QStringLiteral("&Open database..."), QKeySequence::Open);
    connect(FOpen, &QAction::triggered, this, [this] {
        const QString location = askLocation();
        if (!location.isEmpty() && FTargets.open) FTargets.open(location);
    });
    FFile->addAction(FOpen);
    FRecent = FFile->addMenu(QStringLiteral("Open &recent"));
    connect(FRecent, &QMenu::aboutToShow, this, &MainMenu::fillRecent);
    fillRecent();
    FFile->addSeparator();
    FFile->addAction(commands->action(ViewerCommand::Save));
    FFile->addAction(commands->action(ViewerCommand::Print));
    FFile->addSeparator();
    FQuit = windowAction(FTargets.window, QStringLiteral("&Quit"), QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(FQuit, &QAction::triggered, FTargets.window, &QWidget::close);
    FFile->addAction(FQuit);

    FEdit = addMenu(QStringLiteral("&Edit"));
    for (NavigateButton button : {NavigateButton::Insert, NavigateButton::Delete, NavigateButton::Edit,
                                  NavigateButton::Post, NavigateButton::Cancel})
        FEdit->addAction(navigator.value(int(button)));
    FPageEditPlace = FEdit->addSeparator();

    FView = addMenu(QStringLiteral("&View"));
    for (ViewerCommand command : {ViewerCommand::ZoomIn, ViewerCommand::ZoomOut, ViewerCommand::ZoomReset})
        FView->addAction(commands->action(command));
    if (!FTargets.viewOptions.isEmpty()) FView->addSeparator();
    FView->addActions(FTargets.viewOptions);

    FGo = addMenu(QStringLiteral("&Go"));
    for (NavigateButton button :
         {NavigateButton::First, NavigateButton::Prior, NavigateButton::Next, NavigateButton::Last})
        FGo->addAction(navigator.value(int(button)));
    FGo->addSeparator();
    FGo->addAction(commands->action(ViewerCommand::GoTo));
    FGo->addAction(commands->action(ViewerCommand::Find));
    FGo->addSeparator();
    FGo->addAction(navigator.value(int(NavigateButton::Refresh)));

    FHelp = addMenu(QStringLiteral("&Help"));
    FHelp->addAction(QStringLiteral("&Keys"), this, &MainMenu::showKeys);
    FHelp->addAction(QStringLiteral("&About"), this, &MainMenu::showAbout);
}

void MainMenu::addPageEditActions(const QList<QAction*>& actions) {
    FEdit->insertActions(FPageEditPlace, actions);
}

void MainMenu::fillRecent() {
    FRecent->clear();
    const QStringList recent = FTargets.memory ? FTargets.memory->recentBanks() : QStringList();
    for (const QString& location : recent) {
        // Shown as text: "&" in a path is no accelerator.
        QString label = location;
        label.replace(QLatin1Char('&'), QStringLiteral("&&"));
        FRecent->addAction(label, this, [this, location] {
            if (FTargets.open) FTargets.open(location);
        });
    }
    FRecent->setEnabled(!recent.isEmpty());
}

QString MainMenu::keysText() const {
    QStringList lines;
    for (QMenu* menu : {FFile, FEdit, FView, FGo}) {
        for (QAction* action : menu->actions()) {
            if (action->isSeparator() || action->shortcuts().isEmpty()) continue;
            QStringList keys;
            for (const QKeySequence& key : action->shortcuts()) keys << key.toString(QKeySequence::NativeText);
            QString text = action->text();
            text.remove(QLatin1Char('&'));
            if (text.endsWith(QStringLiteral("..."))) text.chop(3);
            lines << QStringLiteral("%1\t%2").arg(keys.join(QStringLiteral(", ")), text);
        }
    }
    return lines.join(QLatin1Char('\n'));
}

void MainMenu::showKeys() {
    QMessageBox box(QMessageBox::Information, QStringLiteral("Keys"), keysText(), QMessageBox::Ok, FTargets.window);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void MainMenu::showAbout() {
    const QString text = QStringLiteral(
                             "QEL viewer %1\n\n"
                             "Shows question banks whose pages are stored enciphered.\n\n"
                             "Built with:\n"
                             "Qt %2 (Widgets, SQL, WebEngine, Print Support): LGPL 3\n"
                             "SQLite: public domain\n"
                             "libpq (PostgreSQL): PostgreSQL licence\n"
                             "mdbtools (libmdb): LGPL 2\n"
                             "CLI11 (qel): BSD 3-clause\n"
                             "The browser engine includes Chromium: BSD 3-clause and others")
                             .arg(QStringLiteral(QEL_VERSION), QString::fromLatin1(qVersion()));
    QMessageBox box(QMessageBox::Information, QStringLiteral("About"), text, QMessageBox::Ok, FTargets.window);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
