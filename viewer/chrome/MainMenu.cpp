/*
 * Builds the window's menu bar from groups of actions and answers the menu commands that belong to
 * the bar itself. The constructor gathers its own actions and the features' into one collection,
 * and layOut() deals that collection out to File, Edit, View and Go; publish() adds to the
 * collection later and deals it out again. Help stands outside this scheme and is filled once.
 * Choosing a bank, from the dialog or from the recent list, ends in openRequested, so no bank is
 * opened here.
 */
#include "viewer/chrome/MainMenu.h"

#include "viewer/chrome/OpenDatabaseDialog.h"
#include "viewer/chrome/UserGuide.h"
#include "viewer/chrome/ViewMemory.h"
#include "viewer/services/WindowServices.h"

#include <QAction>
#include <QApplication>
#include <QHash>
#include <QMessageBox>
#include <QtGlobal>

namespace qel::viewer {

namespace {

// The action is added to the window itself as well as being its child. Its keys therefore work
// while no menu is open, and it outlives the clearing of a menu in layOut().
QAction* windowAction(QWidget* window, const QString& text, const QKeySequence& keys) {
    auto* action = new QAction(text, window);
    action->setShortcut(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    window->addAction(action);
    return action;
}

}  // namespace

MainMenu::MainMenu(WindowServices& window, ViewMemory* memory, const QList<const ActionCollection*>& features,
                   QWidget* parent)
    : QMenuBar(parent), FWindow(window), FMemory(memory) {
    setObjectName(QStringLiteral("MainMenu"));
    // FAsked goes in as the dialog's starting text and takes the answer back, so a location that
    // failed to open is there to correct the next time.
    askLocation = [this] { return FAsked = OpenDatabaseDialog::ask(FWindow.windowWidget(), FAsked); };
    FFile = addMenu(tr("&File"));
    FEdit = addMenu(tr("&Edit"));
    FView = addMenu(tr("&View"));
    FGo = addMenu(tr("&Go"));
    FHelp = addMenu(tr("&Help"));

    ActionCollection own;
    FOpen = windowAction(FWindow.windowWidget(), tr("&Open database..."), QKeySequence::Open);
    connect(FOpen, &QAction::triggered, this, [this] {
        const QString location = askLocation();
        if (!location.isEmpty()) emit openRequested(location);
    });
    own.add(FOpen, MenuGroup::FileOpen);
    FRecent = new QMenu(tr("Open &recent"), FFile);
    connect(FRecent, &QMenu::aboutToShow, this, &MainMenu::fillRecent);
    // Filled here as well as on aboutToShow, so that the entry is enabled or greyed correctly
    // before the submenu is first opened.
    fillRecent();
    own.add(FRecent->menuAction(), MenuGroup::FileOpen);
    FQuit = windowAction(FWindow.windowWidget(), tr("&Quit"), QKeySequence(Qt::CTRL | Qt::Key_Q));
    // Quit closes the window instead of ending the application directly, so the window's own close
    // handling runs first.
    connect(FQuit, &QAction::triggered, FWindow.windowWidget(), &QWidget::close);
    own.add(FQuit, MenuGroup::FileQuit);
    FPreferences = windowAction(FWindow.windowWidget(), tr("&Preferences..."), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    connect(FPreferences, &QAction::triggered, this, &MainMenu::preferencesRequested);
    own.add(FPreferences, MenuGroup::EditPreferences);

    // The bar's own actions go into the collection before the features', and layOut() can run only
    // once the four menus above exist.
    FCollection.add(own);
    for (const ActionCollection* feature : features) FCollection.add(*feature);
    layOut();

    // The Help entries are added straight to their menu, outside the groups. layOut() does not
    // clear Help, so a later publish() neither loses nor repeats them.
    FGuideAction = windowAction(FWindow.windowWidget(), tr("User &guide"), QKeySequence::HelpContents);
    connect(FGuideAction, &QAction::triggered, this, &MainMenu::showGuide);
    FHelp->addAction(FGuideAction);
    FHelp->addAction(tr("&Keys"), this, &MainMenu::showKeys);
    FHelp->addAction(tr("&About"), this, &MainMenu::showAbout);
}

void MainMenu::publish(const ActionCollection& feature) {
    FCollection.add(feature);
    layOut();
}

void MainMenu::layOut() {
    // QMenu::clear() deletes the actions the menu owns, here the old separators. The commands
    // belong to the window or to their feature and are merely taken out, ready to be added again.
    for (QMenu* menu : {FFile, FEdit, FView, FGo}) menu->clear();
    // Group after group, in the order MenuGroup lists them; a separator
    // between two groups of one menu.
    QHash<MenuName, bool> started;
    // GoRefresh has to stay the last value of MenuGroup: a group listed after it would not be laid
    // out.
    for (int group = 0; group <= int(MenuGroup::GoRefresh); ++group) {
        const QList<QAction*> actions = FCollection.actions(MenuGroup(group));
        if (actions.isEmpty()) continue;
        const MenuName name = menuOf(MenuGroup(group));
        QMenu* menu = menuFor(name);
        // Empty groups were skipped above, so separators never double up. With actions in FileOpen
        // and FileQuit alone, File gets the first group, one separator, then the second.
        if (started.value(name)) menu->addSeparator();
        started[name] = true;
        menu->addActions(actions);
    }
}

QMenu* MainMenu::menuFor(MenuName name) const {
    switch (name) {
        case MenuName::File:
            return FFile;
        case MenuName::Edit:
            return FEdit;
        case MenuName::View:
            return FView;
        case MenuName::Go:
            break;
    }
    return FGo;
}

void MainMenu::fillRecent() {
    FRecent->clear();
    const QStringList recent = FMemory ? FMemory->recentBanks() : QStringList();
    for (const QString& location : recent) {
        // Shown as text: "&" in a path is no accelerator.
        QString label = location;
        // A folder named "a&b" becomes "a&&b" in the label, which the menu draws as "a&b". The
        // signal carries the untouched location, not this label.
        label.replace(QLatin1Char('&'), QStringLiteral("&&"));
        FRecent->addAction(label, this, [this, location] { emit openRequested(location); });
    }
    FRecent->setEnabled(!recent.isEmpty());
}

// Reads the menus as they are laid out now, so published actions are included. Entries inside a
// submenu are not visited, and entries without keys are left out. "&Open database..." with Ctrl+O
// gives "Ctrl+O", a tab, then "Open database".
QString MainMenu::keysText() const {
    QStringList lines;
    for (QMenu* menu : {FFile, FEdit, FView, FGo, FHelp}) {
        for (QAction* action : menu->actions()) {
            if (action->isSeparator() || action->shortcuts().isEmpty()) continue;
            QStringList keys;
            for (const QKeySequence& key : action->shortcuts()) keys << key.toString(QKeySequence::NativeText);
            QString text = action->text();
            text.remove(QLatin1Char('&'));
            if (text.endsWith(QStringLiteral("..."))) text.chop(3);
            // Both values go in through one arg() call, so a "%1" or "%2" within the keys or the
            // text is not taken for a placeholder.
            lines << QStringLiteral("%1\t%2").arg(keys.join(QStringLiteral(", ")), text);
        }
    }
    return lines.join(QLatin1Char('\n'));
}

void MainMenu::showKeys() {
    QMessageBox box(QMessageBox::Information, tr("Keys"), keysText(), QMessageBox::Ok, FWindow.windowWidget());
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void MainMenu::showGuide() {
    // The section is chosen before the guide takes the focus.
    const QString section = UserGuide::sectionFor(QApplication::focusWidget());
    // The guide is made on first use and kept as the window's child; later calls raise the same
    // one and move it to the new section.
    if (!FGuide) FGuide = new UserGuide(FWindow.windowWidget());
    FGuide->show();
    FGuide->raise();
    FGuide->activateWindow();
    FGuide->showSection(section);
}

// The three values are filled in by one arg() call, by number and not by position, so %3 may stand
// before %2 and a "%" in the bank's name is left alone. The key store's sentence has a %1 of its
// own and is therefore completed separately and appended afterwards.
void MainMenu::showAbout() {
    const QString text = (tr("QEL viewer %1\n\n"
                             "Shows question banks whose pages are stored enciphered.\n\n") +
                          tr("Bank: %3\n\n") + tr("Built with:\n") +
                          QStringLiteral("Qt %2 (Widgets, SQL, WebEngine, Print Support): LGPL 3\n"
                                         "SQLite: public domain\n"
                                         "libpq (PostgreSQL): PostgreSQL licence\n"
                                         "mdbtools (libmdb): LGPL 2\n"
                                         "CLI11 (qel): BSD 3-clause\n"
                                         "The browser engine includes Chromium: BSD 3-clause and others"))
                             .arg(QStringLiteral(QEL_VERSION), QString::fromLatin1(qVersion()), bankName) +
                         (keyStore.isEmpty() ? QString() : tr("\n\nEach bank's key is kept in %1.").arg(keyStore));
    QMessageBox box(QMessageBox::Information, tr("About"), text, QMessageBox::Ok, FWindow.windowWidget());
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

}  // namespace qel::viewer
