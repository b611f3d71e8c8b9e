#include "viewer/Unit1.h"

#include "crypto/QELblowfish.h"
#include "data/Location.h"
#include "taskpages/TaskPages.h"
#include "viewer/bank/EditHistory.h"
#include "viewer/bank/WindowBank.h"
#include "viewer/boundary/Guarded.h"
#include "viewer/chrome/FormFrame.h"
#include "viewer/chrome/FormPlacement.h"
#include "viewer/chrome/MainMenu.h"
#include "viewer/chrome/PreferencesDialog.h"
#include "viewer/chrome/ViewMemory.h"
#include "viewer/chrome/ViewerCommands.h"
#include "viewer/chrome/WindowLayout.h"
#include "viewer/dataset/Table.h"
#include "viewer/dataset/TableModel.h"
#include "viewer/display/KeyPrefixNotice.h"
#include "viewer/display/NoticeBand.h"
#include "viewer/display/TaskDisplay.h"
#include "viewer/editing/PageEditing.h"
#include "viewer/grids/DataGrid.h"
#include "viewer/grids/NavigatorKeys.h"
#include "viewer/panes/BrowserPane.h"
#include "viewer/panes/FindBar.h"
#include "viewer/panes/PageGuard.h"
#include "viewer/panes/PlainMessageBox.h"
#include "viewer/search/SearchPanel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QVBoxLayout>

#include <initializer_list>

using namespace qel;
using namespace qel::taskpages;
using namespace qel::data;
using namespace qel::viewer;

namespace {

// The cipher's settings as the form stores them: its identity values, which
// the class fixes anyway.
const char* const StoredBlowfish1 =
    "Name = 'QEL_blowfish1'\n"
    "Id = 5\n"
    "Algorithm = 'Blowfish'\n"
    "MaxKeySize = 448\n"
    "BlockSize = 64\n";

template <typename T>
T* named(T* component, const char* name) {
    component->setObjectName(QLatin1String(name));
    return component;
}

// The client area before the window's frame is known, and the canvas the
// controls sit on (FormPlacement.h).
constexpr QSize ClientSize = WindowLayout::FormSize;

}  // namespace

TForm1::TForm1(const FormSettings& settings, QWidget* parent)
    : QWidget(parent), FPageDirectory(settings.pageDirectory) {
    FReportError = [this](const QString& message) {
        showPlainMessage(this, QMessageBox::Critical, windowTitle(), message);
    };
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Form1"));
    FFrame = buildFormFrame(*this);
    createComponents(settings);
    placeComponents();
    FPaneProfile->guard()->setPrivateFiles({settings.databasePath, settings.settingsFile});
    try {
        openDatabase(settings);
        createFeatures(settings);
    } catch (...) {
        teardown();
        throw;
    }
}

TForm1::~TForm1() {
    teardown();
}

void TForm1::createComponents(const FormSettings& settings) {
    FPaneProfile = new PaneProfile(FPageDirectory, this);
    QEL_blowfish1 = new TQEL_blowfish(nullptr);
    LoadComponentText(*QEL_blowfish1, StoredBlowfish1);

    ADOConnection1 = named(new Connection(this), "ADOConnection1");
    ADOTable2 = named(new Table(this), "ADOTable2");
    ADOTable1 = named(new Table(this), "ADOTable1");
    DataSource1 = named(new TableModel(*ADOTable2, this), "DataSource1");
    DataSource2 = named(new TableModel(*ADOTable1, this), "DataSource2");
    FBank = std::make_unique<WindowBank>(*ADOConnection1, *ADOTable2, *ADOTable1, settings.databasePath,
                                         settings.databasePassword, settings.contentKeyPrefix);
    FBank->askUnpostedEdit = [this](const char* what) { return askAboutUnpostedEdit(this, what); };
    FBank->askTaskDeletion = [this] { return askAboutTaskDeletion(this); };

    // Each control made where the layout puts it.
    FLayout = new WindowLayout(FFrame.canvas);
    DBGrid1 = named(new DataGrid(FLayout->leftParent()), "DBGrid1");
    DBGrid1->setDataSource(DataSource1);
    DBNavigator2 = named(new Navigator(FFrame.canvas), "DBNavigator2");
    DBNavigator2->setDataSource(DataSource1);
    WB1 = named(new BrowserPane(*FPaneProfile, FLayout->leftParent()), "WB1");
    WB2 = named(new BrowserPane(*FPaneProfile, FLayout->answersParent()), "WB2");
    DBGrid2 = named(new DataGrid(FLayout->rightParent()), "DBGrid2");
    DBGrid2->setDataSource(DataSource2);
    nameForAssistiveTools();
    FReadOnlyHint = named(new QLabel(FFrame.canvas), "ReadOnlyHint");
    FReadOnlyHint->setTextFormat(Qt::PlainText);
    FReadOnlyHint->hide();
    FNotices = new NoticeBand(FFrame.canvas, settings.prefixSource, settings.pageDirectoryNote);

    connect(DBGrid1, &DataGrid::keyReleased, this,
            [this](int key, Qt::KeyboardModifiers shift) { handle([&] { DBGrid1KeyUp(key, shift); }); });
    connect(DBNavigator2, &Navigator::clicked, this, [this](NavigateButton button) {
        handle([&] { DBNavigator2Click(button); });
        // The keys go on to the tasks, from a pane or the answers grid; a text
        // field keeps them (the find bar searches on, a cell being typed in
        // would be written again on leaving it).
        QWidget* focused = QApplication::focusWidget();
        if (!qobject_cast<QLineEdit*>(focused) && focused != DBGrid1) DBGrid1->setFocus();
    });
    for (DataGrid* grid : {DBGrid1, DBGrid2}) connect(grid, &DataGrid::error, this, &TForm1::reportError);
    for (TableModel* source : {DataSource1, DataSource2})
        connect(source, &TableModel::error, this, &TForm1::reportError);
    connect(DBNavigator2, &Navigator::error, this, &TForm1::reportError);
    DBNavigator2->setDeleteAction([this] { FBank->deleteCurrentTask(); });
    DBNavigator2->setBeforeRefresh([this] { return settleRowEdits(QT_TRANSLATE_NOOP("LeavingPrompt", "refresh")); });
}

void TForm1::nameForAssistiveTools() {
    DBGrid1->setAccessibleName(tr("Tasks"));
    DBGrid1->setAccessibleDescription(tr("The bank's tasks; the selected one is shown in the panes"));
    DBGrid2->setAccessibleName(tr("Answers"));
    DBGrid2->setAccessibleDescription(tr("The selected task's answers"));
    WB1->setAccessibleName(tr("Question page"));
    WB1->setAccessibleDescription(tr("The selected task's question"));
    WB2->setAccessibleName(tr("Answers page"));
    WB2->setAccessibleDescription(tr("The selected task's answers, the right ones marked"));
    DBNavigator2->setAccessibleName(tr("Task navigator"));
}

void TForm1::placeComponents() {
    move(FormPlacement::Position);
    resize(ClientSize);
    WindowLayoutParts parts;
    parts.tasks = DBGrid1;
    parts.question = WB1;
    parts.answersGrid = DBGrid2;
    parts.answers = WB2;
    parts.readOnlyHint = FReadOnlyHint;
    parts.navigator = DBNavigator2;
    FLayout->setParts(parts);
    connect(FLayout, &WindowLayout::placed, this, &TForm1::placeNoticeBand);
    // Once the layout has put each control in its place.
    setTabOrder(DBGrid1, DBNavigator2);
    setTabOrder(DBNavigator2, WB1);
    setTabOrder(WB1, WB2);
    setTabOrder(WB2, DBGrid2);
}

void TForm1::placeNoticeBand() {
    if (FNotices && FLayout) FNotices->place(FLayout->noticeBand());
}

void TForm1::createFeatures(const FormSettings& settings) {
    FNotices->setBank(FBank->name(), displayLocation(FBank->location()));
    connect(FNotices->notice(), &KeyPrefixNotice::shownChanged, this, &TForm1::placeNoticeBand);
    placeNoticeBand();
    FFindBar = new FindBar(WB1, WB2, FFrame.canvas);
    FLayout->setFindBar(FFindBar);
    connect(FFindBar, &FindBar::closed, DBGrid1, [this] { DBGrid1->setFocus(); });
    FNavigatorActions = createNavigatorActions(DBNavigator2, DBGrid1, this);
    FMemory = new ViewMemory(settings.viewMemoryFile, this);
    FMemory->keepColumnWidths(DBGrid1, qel::taskpages::TasksTable);
    FMemory->keepColumnWidths(DBGrid2, qel::taskpages::AnswersTable);
    FCommands = new ViewerCommands(*this, {WB1, WB2, FFindBar, FMemory}, this);

    FEditing = new PageEditing(*this, *FBank, *FPaneProfile, settings.settingsFile, this);
    addActions(FEditing->actions());
    FCommands->addPaneActions(FEditing->actions());

    TaskDisplayParts parts{ADOTable2,          ADOTable1,           WB1,           WB2,
                           FNotices->notice(), FNotices->rowNote(), QEL_blowfish1, FBank.get()};
    FDisplay = new TaskDisplay(parts, *this, FPageDirectory, this);
    FDisplay->allowTask = [this](const std::function<QVariant()>& taskId) {
        return !FEditing->editor() || FEditing->allowTask(taskId());
    };
    FDisplay->keyHeld = [this] { return DBGrid1->keyHeld(); };
    FDisplay->markSeen();
    connect(FDisplay, &TaskDisplay::rowNoteChanged, this, &TForm1::placeNoticeBand);
    QAction* oneByOne = FDisplay->answersOneByOne();
    oneByOne->setChecked(FMemory->answersOneByOne());
    connect(oneByOne, &QAction::toggled, FMemory, &ViewMemory::setAnswersOneByOne);

    createSearchPanel();
    const ActionCollection undo = createUndoActions();
    const ActionCollection navigator = navigatorMenuActions(FNavigatorActions);
    FMenu = new MainMenu(
        *this, FMemory,
        {&undo, &navigator, &FCommands->actions(), &FEditing->menuActions(), &FDisplay->actions(), &FSearch->actions()},
        this);
    connect(FMenu, &MainMenu::openRequested, this, &TForm1::openRequested);
    FMenu->bankName = displayLocation(FBank->location());
    connect(FMenu, &MainMenu::preferencesRequested, this,
            [this, oneByOne] { PreferencesDialog(*FMemory, oneByOne, this).exec(); });
    // Above the form's area: the controls keep their places below it.
    FFrame.outer->setMenuBar(FMenu);
    resize(ClientSize + QSize(0, menuBarHeight()));
    FPlacement = new FormPlacement(*this, *FLayout, *FMemory, [this] { return menuBarHeight(); });
    FPlacement->restore();
}

ActionCollection TForm1::createUndoActions() {
    EditHistory& history = FBank->history();
    history.askOverwrite = [this](const QString& what) {
        return QMessageBox::question(this, windowTitle(), what + tr(" Overwrite it?"),
                                     QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
    };
    auto* undo = new QAction(tr("&Undo"), this);
    undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    auto* redo = new QAction(tr("&Redo"), this);
    redo->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    for (QAction* action : {undo, redo}) {
        // Anywhere in the form; a text field (a cell being typed in) undoes its own typing.
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
    }
    connect(undo, &QAction::triggered, this, [this, &history] {
        for (DataGrid* grid : {DBGrid1, DBGrid2}) grid->cancelOpenEditor();
        handle([&] { history.undo(); });
    });
    connect(redo, &QAction::triggered, this, [this, &history] {
        for (DataGrid* grid : {DBGrid1, DBGrid2}) grid->cancelOpenEditor();
        handle([&] { history.redo(); });
    });
    const auto update = [undo, redo, &history] {
        undo->setEnabled(history.canUndo());
        redo->setEnabled(history.canRedo());
    };
    connect(&history, &EditHistory::changed, this, update);
    for (Table* table : {ADOTable2, ADOTable1}) connect(table, &Table::cursorChanged, this, update);
    for (Table* table : {ADOTable2, ADOTable1}) connect(table, &Table::rowChanged, this, update);
    update();
    ActionCollection collection;
    collection.add(undo, MenuGroup::EditUndo);
    collection.add(redo, MenuGroup::EditUndo);
    return collection;
}

void TForm1::createSearchPanel() {
    FSearch = new SearchPanel([this] {
        TaskSearchRequest request;
        request.location = FBank->location();
        FBank->copySecrets(request.password, request.contentKeyPrefix);
        request.fallback = FEditing->fallbackEncoding();
        return request;
    });
    FSearch->setMinimumWidth(SearchPanelWidth);
    FFrame.besideForm->addWidget(FSearch);
    connect(FSearch, &SearchPanel::closed, this, [this] {
        // The form's area keeps its size: the window gives back the panel's room.
        FPlacement->giveBack();
        DBGrid1->setFocus();
    });
    connect(FSearch, &SearchPanel::resultChosen, this, [this](int32_t id, const QString& matched) {
        if (!goToTask(id)) return;
        FFindBar->open();
        FFindBar->field()->setText(matched);
    });
    FSearch->beforeOpen = [this] {
        if (!isMaximized() && !isFullScreen()) FPlacement->makeRoom(SearchPanelWidth);
    };
    addAction(FSearch->openAction());
}

int TForm1::menuBarHeight() const {
    return FMenu ? FMenu->sizeHint().height() : 0;
}

bool TForm1::goToTask(int32_t id) {
    bool found = false;
    handle([&] { found = ADOTable2->locate(qel::taskpages::IdField, id); });
    // The change of the current task shows it.
    if (found) DBGrid1->setFocus();
    return found;
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    FPlacement->shown();
}

void TForm1::openDatabase(const FormSettings& settings) {
    FBank->open(settings.wrapDatabase);
    showReadOnlyHint(ADOTable2->isReadOnly(), isUriLocation(settings.databasePath));
}

void TForm1::showReadOnlyHint(bool readOnly, bool server) {
    // The navigator greys its editing buttons out on a read-only table; say why.
    const QString why = server ? tr("Read-only database: this database is opened for reading only, editing is off.")
                               : tr("Read-only database: this file is opened for reading only, editing is off.");
    FReadOnlyHint->setText(tr("Read-only database"));
    FReadOnlyHint->setToolTip(why);
    FReadOnlyHint->setVisible(readOnly);
    DBNavigator2->setToolTip(readOnly ? why : QString());
}

void TForm1::teardown() {
    // Features before the parts they use, views before their models, models
    // before their tables, tables before the connection, pages before their
    // profile.
    delete FDisplay;
    FDisplay = nullptr;
    delete FEditing;
    FEditing = nullptr;
    for (QObject* part :
         std::initializer_list<QObject*>{DBGrid1, DBGrid2, DBNavigator2, FReadOnlyHint, WB1, WB2, DataSource1,
                                         DataSource2, ADOTable1, ADOTable2, ADOConnection1, FPaneProfile})
        delete part;
    delete QEL_blowfish1;
    if (FBank) FBank->wipe();
    QEL_blowfish1 = nullptr;
    DBGrid1 = DBGrid2 = nullptr;
    DBNavigator2 = nullptr;
    FReadOnlyHint = nullptr;
    WB1 = WB2 = nullptr;
    DataSource1 = DataSource2 = nullptr;
    ADOTable1 = ADOTable2 = nullptr;
    ADOConnection1 = nullptr;
    FPaneProfile = nullptr;
}

QString TForm1::databaseLocation() const {
    return FBank->location();
}

void TForm1::setPageDirectory(const QString& directory) {
    FPageDirectory = directory;
    FPaneProfile->guard()->setDirectory(directory);
    if (FDisplay) FDisplay->setPageDirectory(directory);
}

bool TForm1::mayLeaveBank(const char* what) {
    return settleRowEdits(what) && (!FEditing || FEditing->settle(what));
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (!mayLeaveBank(QT_TRANSLATE_NOOP("LeavingPrompt", "close the window"))) {
        event->ignore();
        return;
    }
    // The window closes even when the data layer fails at it; the error is shown.
    handle([this] { FormClose(); });
    event->accept();
}

void TForm1::rememberView() {
    if (FPlacement) FPlacement->remember();
}

void TForm1::rememberBank() {
    if (FMemory) FMemory->addRecentBank(databaseLocation());
}

void TForm1::FormClose() {
    rememberView();
    DBGrid1->setEnabled(false);
    DBGrid2->setEnabled(false);
    try {
        ADOConnection1->close();
    } catch (...) {
        ADOTable1->close();
        ADOTable2->close();
        throw;
    }
    ADOTable1->close();
    ADOTable2->close();
}

bool TForm1::settleRowEdits(const char* what) {
    for (DataGrid* grid : {DBGrid1, DBGrid2}) grid->commitOpenEditor();
    return FBank->settleUnpostedEdits(what, [this](const std::function<void()>& action) { return handle(action); });
}

void TForm1::DBGrid1KeyUp(int, Qt::KeyboardModifiers) {
    FDisplay->showCurrentTask();
}

void TForm1::DBNavigator2Click(NavigateButton) {
    FDisplay->showCurrentTask();
}

void TForm1::showTaskAfresh() {
    ADOTable2->refresh();
    FDisplay->showCurrentTask();
}

void TForm1::returnFocus() {
    DBGrid1->setFocus();
}

QString TForm1::shownTaskName() const {
    const QVariant id = FDisplay ? FDisplay->shownTaskId() : QVariant();
    return id.isNull() ? QStringLiteral("task") : QStringLiteral("task-") + id.toString();
}

void TForm1::ExportPage(Table& table, const QString& fileName, BrowserPane& pane, bool currentRowOnly) {
    FDisplay->exportPage(table, fileName, pane, currentRowOnly);
}

void TForm1::DecryptContent(const Field& field, QByteArray& buffer, int32_t id, int& count) {
    FDisplay->decryptContent(field, buffer, id, count);
}

bool TForm1::handle(const std::function<void()>& handler) {
    return guarded(handler, [this](const QString& message) { reportError(message); });
}

void TForm1::reportError(const QString& message) {
    // One box at a time: Enter closes it for good.
    if (FErrorShown) {
        qWarning().noquote() << message;
        return;
    }
    FErrorShown = true;
    FReportError(message);
    FErrorShown = false;
}
