#include "viewer/Unit1.h"

#include "crypto/QELblowfish.h"
#include "data/DataError.h"
#include "data/DatabaseEngine.h"
#include "data/Location.h"
#include "data/Transaction.h"
#include "files/PageFile.h"
#include "pages/PageCipher.h"
#include "secrets/SecretWipe.h"
#include "taskpages/RowKeyId.h"
#include "viewer/boundary/Guarded.h"
#include "viewer/boundary/PlainToolTip.h"
#include "viewer/chrome/MainMenu.h"
#include "viewer/chrome/ViewMemory.h"
#include "viewer/chrome/ViewerCommands.h"
#include "viewer/chrome/WindowLayout.h"
#include "viewer/chrome/WindowPlacement.h"
#include "viewer/dataset/Connection.h"
#include "viewer/dataset/Table.h"
#include "viewer/dataset/TableModel.h"
#include "viewer/display/AnswerBlocks.h"
#include "viewer/display/KeyPrefixNotice.h"
#include "viewer/editing/PageEditing.h"
#include "viewer/grids/DataGrid.h"
#include "viewer/grids/NavigatorKeys.h"
#include "viewer/panes/BrowserPane.h"
#include "viewer/panes/FindBar.h"
#include "viewer/panes/PageDirectory.h"
#include "viewer/panes/PageGuard.h"
#include "viewer/panes/PlainMessageBox.h"
#include "viewer/search/SearchPanel.h"

#include <QCloseEvent>
#include <QDebug>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <limits>

using namespace qel::data;

namespace {

const QString TasksTable = QStringLiteral("t_Tasks");
const QString AnswersTable = QStringLiteral("t_Answers");
const QString QuestionPage = QStringLiteral("ques.htm");
const QString AnswersPage = QStringLiteral("ans.htm");

// The cipher's settings as the form stores them: its identity values, which
// the class fixes anyway.
const char* const StoredBlowfish1 =
    "Name = 'QEL_blowfish1'\n"
    "Id = 5\n"
    "Algorithm = 'Blowfish'\n"
    "MaxKeySize = 448\n"
    "BlockSize = 64\n";

// The window's outer rectangle. Until the window is shown and its frame can be
// measured, the client area is taken as that less a usual frame (8 pixels each
// side, a 31-pixel caption), which is also the canvas the controls sit on.
constexpr QPoint WindowPosition(97, 123);
constexpr QSize OuterSize(870, 640);
constexpr QSize ClientSize(870 - 16, 640 - 39);
static_assert(ClientSize == WindowLayout::FormSize);

// A page file just written, for the check that it looks like text.
QByteArray readPage(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void requireField(Table& table, const QString& name, FieldKind kind, const char* kindName) {
    const int column = table.fieldIndex(name);
    if (column < 0) throw DataError(QStringLiteral("Table \"%1\" has no field \"%2\"").arg(table.name(), name));
    if (table.fields()[column].kind != kind)
        throw DataError(QStringLiteral("Field \"%1\" of table \"%2\" is not %3 field")
                            .arg(name, table.name(), QLatin1String(kindName)));
}

}  // namespace

TForm1::TForm1(const FormSettings& settings, QWidget* parent)
    : QWidget(parent),
      FPageDirectory(settings.pageDirectory),
      FDatabaseLocation(settings.databasePath),
      FDatabasePassword(settings.databasePassword),
      FContentKeyPrefix(latin1Secret(settings.contentKeyPrefix)) {
    FReportError = [this](const QString& message) {
        showPlainMessage(this, QMessageBox::Critical, windowTitle(), message);
    };
    askUnpostedEdit = [this](const char* what) { return askAboutUnpostedEdit(this, what); };
    askTaskDeletion = [this] { return askAboutTaskDeletion(this); };
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Form1"));
    QFont font;
    font.setFamilies(
        {QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"), QStringLiteral("DejaVu Sans")});
    font.setPixelSize(11);
    setFont(font);
    QPalette face = palette();
    face.setColor(QPalette::Window, face.color(QPalette::Button));
    setPalette(face);
    setAutoFillBackground(true);

    createComponents();
    placeComponents();
    FPaneProfile->guard()->setPrivateFiles({settings.databasePath, settings.settingsFile});
    FPageDirectoryNote = settings.pageDirectoryNote;
    PageDirectoryNote->setToolTip(plainToolTip(FPageDirectoryNote));
    PageDirectoryNote->setVisible(!settings.pageDirectoryNote.isEmpty());
    try {
        openDatabase(settings);
        createCommands(settings);
    } catch (...) {
        teardown();
        throw;
    }
}

TForm1::~TForm1() {
    teardown();
}

void TForm1::createComponents() {
    FPaneProfile = new PaneProfile(FPageDirectory, this);
    QEL_blowfish1 = new TQEL_blowfish(nullptr);
    LoadComponentText(*QEL_blowfish1, StoredBlowfish1);

    ADOConnection1 = new Connection(this);
    ADOConnection1->setObjectName(QStringLiteral("ADOConnection1"));
    ADOTable2 = new Table(this);
    ADOTable2->setObjectName(QStringLiteral("ADOTable2"));
    ADOTable1 = new Table(this);
    ADOTable1->setObjectName(QStringLiteral("ADOTable1"));
    DataSource1 = new TableModel(*ADOTable2, this);
    DataSource1->setObjectName(QStringLiteral("DataSource1"));
    DataSource2 = new TableModel(*ADOTable1, this);
    DataSource2->setObjectName(QStringLiteral("DataSource2"));

    FScroll = new QScrollArea(this);
    FScroll->setFrameShape(QFrame::NoFrame);
    FScroll->setWidgetResizable(true);
    FCanvas = new QWidget;
    FCanvas->setObjectName(QStringLiteral("Form1Canvas"));
    FCanvas->setMinimumSize(ClientSize);
    FCanvas->setAutoFillBackground(true);
    FScroll->setWidget(FCanvas);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The search panel (Ctrl+Shift+F) opens to the right of the form's area.
    FBesideForm = new QHBoxLayout;
    FBesideForm->setSpacing(0);
    FBesideForm->addWidget(FScroll, 1);
    layout->addLayout(FBesideForm);

    // Each control made where the layout puts it.
    Layout = new WindowLayout(FCanvas);
    DBGrid1 = new DataGrid(Layout->leftParent());
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setDataSource(DataSource1);
    DBNavigator2 = new Navigator(FCanvas);
    DBNavigator2->setObjectName(QStringLiteral("DBNavigator2"));
    DBNavigator2->setDataSource(DataSource1);
    WB1 = new BrowserPane(*FPaneProfile, Layout->leftParent());
    WB1->setObjectName(QStringLiteral("WB1"));
    WB2 = new BrowserPane(*FPaneProfile, Layout->answersParent());
    WB2->setObjectName(QStringLiteral("WB2"));
    DBGrid2 = new DataGrid(Layout->rightParent());
    DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
    DBGrid2->setDataSource(DataSource2);
    ReadOnlyHint = new QLabel(FCanvas);
    ReadOnlyHint->setTextFormat(Qt::PlainText);
    ReadOnlyHint->setObjectName(QStringLiteral("ReadOnlyHint"));
    ReadOnlyHint->hide();
    PageDirectoryNote = new QLabel(FCanvas);
    PageDirectoryNote->setTextFormat(Qt::PlainText);
    PageDirectoryNote->setObjectName(QStringLiteral("PageDirectoryNote"));
    PageDirectoryNote->hide();
    RowNote = new QLabel(FCanvas);
    RowNote->setTextFormat(Qt::PlainText);
    RowNote->setObjectName(QStringLiteral("RowNote"));
    RowNote->hide();

    connect(DBGrid1, &DataGrid::keyReleased, this,
            [this](int key, Qt::KeyboardModifiers shift) { handle([&] { DBGrid1KeyUp(key, shift); }); });
    connect(DBNavigator2, &Navigator::clicked, this,
            [this](NavigateButton button) { handle([&] { DBNavigator2Click(button); }); });
    for (DataGrid* grid : {DBGrid1, DBGrid2}) connect(grid, &DataGrid::error, this, &TForm1::reportError);
    for (TableModel* source : {DataSource1, DataSource2})
        connect(source, &TableModel::error, this, &TForm1::reportError);
    connect(DBNavigator2, &Navigator::error, this, &TForm1::reportError);
    DBNavigator2->setDeleteAction([this] { deleteCurrentTask(); });
    DBNavigator2->setBeforeRefresh([this] { return settleUnpostedEdits("refresh"); });
    connect(ADOTable2, &Table::cursorChanged, this, &TForm1::scheduleTaskCheck);
}

void TForm1::placeComponents() {
    move(WindowPosition);
    resize(ClientSize);
    WindowLayoutParts parts;
    parts.tasks = DBGrid1;
    parts.question = WB1;
    parts.answersGrid = DBGrid2;
    parts.answers = WB2;
    parts.readOnlyHint = ReadOnlyHint;
    parts.navigator = DBNavigator2;
    Layout->setParts(parts);
    connect(Layout, &WindowLayout::placed, this, &TForm1::placeNoticeBand);
    // Once the layout has put each control in its place.
    setTabOrder(DBGrid1, DBNavigator2);
    setTabOrder(DBNavigator2, WB1);
    setTabOrder(WB1, WB2);
    setTabOrder(WB2, DBGrid2);
}

void TForm1::placeNoticeBand() {
    // The row note first, then the notice, then as much of the page-directory
    // note as fits (each one's whole text in its tool tip).
    if (!PageDirectoryNote || !RowNote || !Layout) return;
    QRect band = Layout->noticeBand();
    if (!RowNote->isHidden()) {
        const int width = std::min(RowNote->sizeHint().width() + 8, band.width() / 2);
        RowNote->setGeometry(band.x() + 4, band.y() + 1, width - 4, band.height() - 2);
        RowNote->setText(RowNote->fontMetrics().elidedText(RowNote->toolTip(), Qt::ElideRight, width - 4));
        band.setLeft(band.left() + width + 2);
    }
    const bool notice = Notice && !Notice->isHidden();
    const bool shared = notice && !PageDirectoryNote->isHidden();
    int noticeWidth = 0;
    if (Notice) {
        Notice->setCompact(shared);
        noticeWidth = shared ? std::min(Notice->sizeHint().width(), band.width() * 2 / 3) : band.width();
        Notice->setGeometry(band.x(), band.y(), noticeWidth, band.height());
    }
    const QRect note = band.adjusted(notice ? noticeWidth + 6 : 4, 1, 0, -1);
    PageDirectoryNote->setGeometry(note);
    PageDirectoryNote->setText(
        PageDirectoryNote->fontMetrics().elidedText(FPageDirectoryNote, Qt::ElideRight, note.width()));
}

void TForm1::showRowNote(RowMark mark) {
    QString note;
    if (mark == RowMark::Deleted)
        note = QStringLiteral(
            "This task was deleted by another user after the list was read: it has no pages. "
            "Refresh shows the tasks as they are now.");
    else if (mark == RowMark::Changed)
        note = QStringLiteral(
            "This task was changed by another user after the list was read: it is shown as it is "
            "now. Refresh reads all tasks afresh.");
    if (note == RowNote->toolTip() && RowNote->isHidden() == note.isEmpty()) return;
    RowNote->setToolTip(note);
    RowNote->setVisible(!note.isEmpty());
    placeNoticeBand();
}

void TForm1::createCommands(const FormSettings& settings) {
    Notice = new KeyPrefixNotice(settings.prefixSource, FCanvas);
    connect(Notice, &KeyPrefixNotice::shownChanged, this, &TForm1::placeNoticeBand);
    placeNoticeBand();
    FindBar1 = new FindBar(WB1, WB2, FCanvas);
    Layout->setFindBar(FindBar1);
    connect(FindBar1, &FindBar::closed, DBGrid1, [this] { DBGrid1->setFocus(); });
    NavigatorActions = createNavigatorActions(DBNavigator2, DBGrid1, this);
    Memory = new ViewMemory(settings.viewMemoryFile, this);
    Memory->keepColumnWidths(DBGrid1, TasksTable);
    Memory->keepColumnWidths(DBGrid2, AnswersTable);
    ViewerCommandsTargets targets;
    targets.window = this;
    targets.question = WB1;
    targets.answers = WB2;
    targets.find = FindBar1;
    targets.memory = Memory;
    targets.goToTask = [this](int32_t id) { return goToTask(id); };
    targets.dialogClosed = [this] { DBGrid1->setFocus(); };
    targets.shownTaskName = [this] {
        return FShownTaskId.isNull() ? QStringLiteral("task") : QStringLiteral("task-") + FShownTaskId.toString();
    };
    Commands = new ViewerCommands(targets, this);

    PageEditingTargets editing;
    editing.window = this;
    editing.profile = FPaneProfile;
    editing.connection = ADOConnection1;
    editing.tasks = ADOTable2;
    editing.answers = ADOTable1;
    editing.contentKeyPrefix = &FContentKeyPrefix;
    editing.settingsFile = settings.settingsFile;
    editing.settleRowEdits = [this](const char* what) { return settleUnpostedEdits(what); };
    editing.showSaved = [this] {
        ADOTable2->refresh();
        showCurrentTask();
    };
    editing.goToTask = [this](int32_t id) { return goToTask(id); };
    editing.handle = [this](const std::function<void()>& action) { return handle(action); };
    Editing = new PageEditing(editing, this);
    addActions(Editing->actions());
    Commands->addPaneActions(Editing->actions());
    createMenu();
    Menu->addPageEditActions(Editing->actions());
    createSearchPanel();
    restoreView();
}

void TForm1::makeRoomForSearch() {
    // Wider by the panel, moved left as far as the screen needs.
    const QRect frame = frameGeometry();
    const QRect wider(frame.topLeft(), frame.size() + QSize(SearchPanelWidth, 0));
    const QRect fitted = screen() ? fitOnScreen(wider, screen()->availableGeometry()) : wider;
    move(fitted.topLeft());
    FSearchRoom = fitted.width() - frame.width();
    resize(width() + FSearchRoom, height());
}

void TForm1::createSearchPanel() {
    Search = new SearchPanel([this] {
        TaskSearchRequest request;
        request.location = FDatabaseLocation;
        request.password = FDatabasePassword;
        request.contentKeyPrefix = FContentKeyPrefix;
        request.fallback = Editing->fallbackEncoding();
        return request;
    });
    Search->setMinimumWidth(SearchPanelWidth);
    FBesideForm->addWidget(Search);
    connect(Search, &SearchPanel::closed, this, [this] {
        // The form's area keeps its size: the window gives back the panel's room.
        if (!isMaximized() && !isFullScreen()) resize(width() - FSearchRoom, height());
        FSearchRoom = 0;
        DBGrid1->setFocus();
    });
    connect(Search, &SearchPanel::resultChosen, this, [this](int32_t id, const QString& matched) {
        if (!goToTask(id)) return;
        FindBar1->open();
        FindBar1->field()->setText(matched);
    });
    FindInTasks = new QAction(QStringLiteral("Find in &all tasks..."), this);
    FindInTasks->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    FindInTasks->setShortcutContext(Qt::WindowShortcut);
    connect(FindInTasks, &QAction::triggered, this, [this] {
        if (Search->isHidden() && !isMaximized() && !isFullScreen()) makeRoomForSearch();
        Search->open();
    });
    addAction(FindInTasks);
    QMenu* go = Menu->goMenu();
    const QList<QAction*> moves = go->actions();
    go->insertAction(moves.value(int(moves.indexOf(Commands->action(ViewerCommand::Find))) + 1), FindInTasks);
}

void TForm1::createMenu() {
    MainMenuTargets targets;
    targets.window = this;
    targets.commands = Commands;
    targets.navigator = NavigatorActions;
    targets.memory = Memory;
    targets.open = [this](const QString& location) { emit openRequested(location); };
    AnswersOneByOne = new QAction(QStringLiteral("&Answers one by one"), this);
    AnswersOneByOne->setCheckable(true);
    AnswersOneByOne->setChecked(Memory->answersOneByOne());
    connect(AnswersOneByOne, &QAction::toggled, this, [this](bool on) {
        Memory->setAnswersOneByOne(on);
        if (!FShownTaskId.isNull()) handle([this] { showCurrentTask(); });
    });
    targets.viewOptions = {AnswersOneByOne};
    Menu = new MainMenu(targets, this);
    // Above the form's area: the controls keep their places below it.
    static_cast<QVBoxLayout*>(layout())->setMenuBar(Menu);
    resize(ClientSize + QSize(0, menuBarHeight()));
}

int TForm1::menuBarHeight() const {
    return Menu ? Menu->sizeHint().height() : 0;
}

bool TForm1::goToTask(int32_t id) {
    bool found = false;
    handle([&] { found = ADOTable2->locate(QStringLiteral("Id"), id); });
    // The change of the current task shows it.
    if (found) DBGrid1->setFocus();
    return found;
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (FShown) return;
    FShown = true;
    if (!FPlaced) placeWindow();
    FPlaced = true;
    setLayoutBase();
    // A window manager reports the frame once it has put one around the window.
    if (windowHandle() && windowHandle()->frameMargins().isNull())
        QTimer::singleShot(250, this, [this, first = !FRestored] {
            if (windowHandle()->frameMargins().isNull()) return;
            if (first) placeWindow();
            setLayoutBase();
        });
}

void TForm1::setLayoutBase() {
    // The area below the menu bar, inside the form's outer size grown by the
    // bar, is where the controls keep the form's geometry.
    if (!windowHandle()) return;
    Layout->setBaseSize(OuterSize.shrunkBy(windowHandle()->frameMargins()));
}

void TForm1::placeWindow() {
    if (!windowHandle() || !screen()) return;
    const QMargins frame = windowHandle()->frameMargins();
    const QRect outer =
        fitOnScreen(QRect(WindowPosition, OuterSize + QSize(0, menuBarHeight())), screen()->availableGeometry());
    move(outer.topLeft());
    resize(outer.size().shrunkBy(frame));
}

void TForm1::openDatabase(const FormSettings& settings) {
    ADOConnection1->open(settings.databasePath, settings.databasePassword, settings.wrapDatabase);
    ADOTable2->open(ADOConnection1->openTable(TasksTable));
    ADOTable1->open(ADOConnection1->openTable(AnswersTable));
    // The fields the display reads. "HtmlImgCont", whose content is never read,
    // is checked where the display looks it up.
    requireField(*ADOTable2, QStringLiteral("Id"), FieldKind::Integer, "an integer");
    requireField(*ADOTable2, QStringLiteral("HtmlContCmpr"), FieldKind::Blob, "a blob");
    requireField(*ADOTable1, QStringLiteral("Id"), FieldKind::Integer, "an integer");
    requireField(*ADOTable1, QStringLiteral("TaskID"), FieldKind::Integer, "an integer");
    requireField(*ADOTable1, QStringLiteral("HtmlContCmpr"), FieldKind::Blob, "a blob");
    showReadOnlyHint(ADOTable2->isReadOnly(), isUriLocation(settings.databasePath));
    FTaskSeen = currentTaskMark();
}

void TForm1::showReadOnlyHint(bool readOnly, bool server) {
    // The navigator greys its editing buttons out on a read-only table; say why.
    const QString why = QStringLiteral("Read-only database: this %1 is opened for reading only, editing is off.")
                            .arg(server ? QStringLiteral("database") : QStringLiteral("file"));
    ReadOnlyHint->setText(QStringLiteral("Read-only database"));
    ReadOnlyHint->setToolTip(why);
    ReadOnlyHint->setVisible(readOnly);
    DBNavigator2->setToolTip(readOnly ? why : QString());
}

void TForm1::teardown() {
    // Views before their models, models before their tables, tables before the
    // connection, pages before their profile.
    delete Editing;
    Editing = nullptr;
    delete DBGrid1;
    delete DBGrid2;
    delete DBNavigator2;
    delete ReadOnlyHint;
    delete PageDirectoryNote;
    delete RowNote;
    delete WB1;
    delete WB2;
    delete DataSource1;
    delete DataSource2;
    delete ADOTable1;
    delete ADOTable2;
    delete ADOConnection1;
    delete FPaneProfile;
    delete QEL_blowfish1;
    WipeBytes(FContentKeyPrefix.data(), 0, FContentKeyPrefix.size());
    wipeSecret(FDatabasePassword);
    QEL_blowfish1 = nullptr;
    DBGrid1 = DBGrid2 = nullptr;
    DBNavigator2 = nullptr;
    ReadOnlyHint = nullptr;
    PageDirectoryNote = nullptr;
    RowNote = nullptr;
    WB1 = WB2 = nullptr;
    DataSource1 = DataSource2 = nullptr;
    ADOTable1 = ADOTable2 = nullptr;
    ADOConnection1 = nullptr;
    FPaneProfile = nullptr;
}

void TForm1::setPageDirectory(const QString& directory) {
    FPageDirectory = directory;
    FPaneProfile->guard()->setDirectory(directory);
}

bool TForm1::mayLeaveBank(const char* what) {
    return settleUnpostedEdits(what) && (!Editing || Editing->settle(what));
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (!mayLeaveBank("close the window")) {
        event->ignore();
        return;
    }
    // The window closes even when the data layer fails at it; the error is shown.
    handle([this] { FormClose(); });
    event->accept();
}

void TForm1::restoreView() {
    // The first start is placed where the form says once shown; later ones
    // where the user left the window.
    if (!Memory->windowGeometry().isEmpty() && restoreGeometry(Memory->windowGeometry())) FPlaced = FRestored = true;
    Layout->restoreState(Memory->layoutState());
}

void TForm1::rememberView() {
    if (!Memory) return;
    Memory->setWindowGeometry(saveGeometry());
    Memory->setLayoutState(Layout->saveState());
    Memory->save();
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

bool TForm1::settleUnpostedEdits(const char* what) {
    for (DataGrid* grid : {DBGrid1, DBGrid2}) grid->commitOpenEditor();
    const auto unposted = [](const Table* table) {
        return table->isActive() && table->state() != Table::State::Browse && table->isModified();
    };
    if (!unposted(ADOTable2) && !unposted(ADOTable1)) return true;
    switch (askUnpostedEdit(what)) {
        case UnpostedEditChoice::GoBack:
            return false;
        case UnpostedEditChoice::Discard:
            ADOTable2->cancel();
            ADOTable1->cancel();
            return true;
        case UnpostedEditChoice::Post:
            break;
    }
    // A post the database refuses keeps the row in Edit with everything typed.
    return handle([&] {
        for (Table* table : {ADOTable2, ADOTable1})
            if (unposted(table)) table->post();
    });
}

void TForm1::deleteCurrentTask() {
    const TaskDeletionChoice choice = askTaskDeletion();
    if (choice == TaskDeletionChoice::Cancel) return;
    if (ADOTable2->state() == Table::State::Insert) {
        ADOTable2->deleteCurrent();  // a new task, not stored yet
        return;
    }
    // The Id as stored (an edit under way may have changed it); a task without
    // a whole-number Id has no answers.
    const RowKeyId id = rowKeyId(ADOTable2->currentStoredValue(ADOTable2->fieldIndex(QStringLiteral("Id"))));
    Transaction transaction(ADOConnection1->database());
    if (choice == TaskDeletionChoice::TaskAndAnswers && id.hasKey())
        ADOTable1->deleteStoredRows(QStringLiteral("TaskID"), *id.id);
    // The task leaves the grid only once both deletions are committed.
    ADOTable2->deleteCurrent([&] { transaction.commit(); });
}

void TForm1::DBGrid1KeyUp(int, Qt::KeyboardModifiers) {
    showCurrentTask();
}

void TForm1::DBNavigator2Click(NavigateButton) {
    showCurrentTask();
}

TForm1::TaskMark TForm1::currentTaskMark() const {
    if (!ADOTable2 || !ADOTable2->isActive() || ADOTable2->currentRow() < 0) return TaskMark();
    return TaskMark{ADOTable2->currentRow(), ADOTable2->currentKey()};
}

void TForm1::scheduleTaskCheck() {
    // Checked once control is back in the event loop: a navigator click shows
    // the task itself, and a row moved by a key press is shown on the key's
    // release, so neither is shown twice.
    if (FTaskCheckPending) return;
    FTaskCheckPending = true;
    QTimer::singleShot(0, this, &TForm1::showTaskIfChanged);
}

void TForm1::showTaskIfChanged() {
    FTaskCheckPending = false;
    if (!ADOTable2 || !ADOTable2->isActive() || DBGrid1->keyHeld() || currentTaskMark() == FTaskSeen) return;
    handle([this] { showCurrentTask(); });
}

void TForm1::showCurrentTask() {
    // A page being written belongs to its task: leaving the task asks first.
    if (Editing && Editing->editor()) {
        const bool task = ADOTable2->currentRow() >= 0 && ADOTable2->state() != Table::State::Insert;
        if (!Editing->allowTask(task ? ADOTable2->fieldByName(QStringLiteral("Id")).value() : QVariant())) return;
    }
    // Seen even when showing it fails: the error is shown once, not again at
    // every later check.
    FTaskSeen = currentTaskMark();
    FShownTaskId = QVariant();
    const Field id = ADOTable2->fieldByName(QStringLiteral("Id"));
    if (ADOTable2->currentRow() < 0 || ADOTable2->state() == Table::State::Insert) {
        // No task, or a new one without an Id yet: no page and no answers.
        showRowNote(RowMark::None);
        showEmptyPage(QuestionPage, *WB1);
        showEmptyPage(AnswersPage, *WB2);
        Notice->checkPages({});
        return;
    }
    // Reading the Id finds out whether the task still exists.
    FShownTaskId = id.value();
    showRowNote(ADOTable2->currentRowMark());
    if (ADOTable2->currentRowMark() == RowMark::Deleted) {
        showEmptyPage(QuestionPage, *WB1);
        showEmptyPage(AnswersPage, *WB2);
        Notice->checkPages({});
        return;
    }
    if (id.isNull()) {
        // A stored task without an Id has no key and no answers: the question
        // pane says so through the export's error.
        showEmptyPage(AnswersPage, *WB2);
        Notice->checkPages({});
        ExportPage(*ADOTable2, QuestionPage, *WB1, true);
        return;
    }
    ExportPage(*ADOTable2, QuestionPage, *WB1, true);
    ADOTable1->setFilterText(QStringLiteral("TaskID=") + id.asText());
    ADOTable1->first();
    if (AnswersOneByOne->isChecked()) {
        // ans.htm is written as always; the pane loads only the view it shows.
        const QStringList withoutKey = writePageFile(*ADOTable1, AnswersPage, false);
        showAnswerBlocks();
        refuseRowsWithoutKey(*ADOTable1, withoutKey);
    } else {
        ExportPage(*ADOTable1, AnswersPage, *WB2, false);
    }
    Notice->checkPages(
        {readPage(pageFilePath(FPageDirectory, QuestionPage)), readPage(pageFilePath(FPageDirectory, AnswersPage))});
}

void TForm1::showAnswerBlocks() {
    // ans.htm stays as it is; this view is a page file beside it.
    const QString path = pageFilePath(FPageDirectory, answerblocks::PageName);
    PageFile file(path);
    const bool hasCaption = ADOTable1->fieldIndex(QStringLiteral("Caption")) >= 0;
    const bool hasRight = ADOTable1->fieldIndex(QStringLiteral("IsRight")) >= 0;
    QByteArray buffer;
    int number = 0;
    for (ADOTable1->first(); !ADOTable1->eof(); ADOTable1->next()) {
        if (ADOTable1->currentRowMark() == RowMark::Deleted) continue;
        const RowKeyId id = rowKeyId(ADOTable1->fieldByName(QStringLiteral("Id")).value());
        int count = 0;
        if (id.hasKey()) DecryptContent(ADOTable1->fieldByName(QStringLiteral("HtmlContCmpr")), buffer, *id.id, count);
        const QString caption =
            hasCaption ? ADOTable1->fieldByName(QStringLiteral("Caption")).value().toString() : QString();
        const bool right = hasRight && ADOTable1->fieldByName(QStringLiteral("IsRight")).value().toInt() != 0;
        const QByteArray start = answerblocks::blockStart(++number, caption, right);
        const QByteArray end = answerblocks::blockEnd();
        file.write(start.constData(), start.size());
        file.write(buffer.constData(), count);
        file.write(end.constData(), end.size());
    }
    file.finish();
    WB2->showFile(path);
}

void TForm1::showEmptyPage(const QString& fileName, BrowserPane& pane) {
    const QString path = pageFilePath(FPageDirectory, fileName);
    PageFile(path).finish();
    pane.showFile(path);
}

void TForm1::ExportPage(Table& table, const QString& fileName, BrowserPane& pane, bool currentRowOnly) {
    const QStringList withoutKey = writePageFile(table, fileName, currentRowOnly);
    pane.showFile(pageFilePath(FPageDirectory, fileName));
    refuseRowsWithoutKey(table, withoutKey);
}

QStringList TForm1::writePageFile(Table& table, const QString& fileName, bool currentRowOnly) {
    const QString path = pageFilePath(FPageDirectory, fileName);
    PageFile file(path);
    QByteArray buffer;
    // Rows whose Id gives no key show no page; the message says why, once the
    // pane shows the others'.
    QStringList withoutKey;
    const auto exportRow = [&] {
        const QVariant idValue = table.fieldByName(QStringLiteral("Id")).value();
        // A row deleted by others since the list was read has no page any more.
        if (table.currentRowMark() == RowMark::Deleted) return;
        const Field content = table.fieldByName(QStringLiteral("HtmlContCmpr"));
        const RowKeyId id = rowKeyId(idValue);
        int count = 0;
        // No task, or a new one not yet saved, has no page to show and nothing
        // to explain.
        const bool storedRow = table.currentRow() >= 0 && table.state() != Table::State::Insert;
        if (id.hasKey())
            DecryptContent(content, buffer, *id.id, count);
        else if (storedRow)
            withoutKey << id.reason;
        if (currentRowOnly) {
            // Its content is not shown, but a task row must have it.
            if (!table.fieldByName(QStringLiteral("HtmlImgCont")).isBlob())
                throw DataError(
                    QStringLiteral("Field \"HtmlImgCont\" of table \"%1\" is not a blob field").arg(table.name()));
        }
        file.write(buffer.constData(), count);
    };
    if (currentRowOnly) {
        exportRow();
    } else {
        while (!table.eof()) {
            exportRow();
            table.next();
        }
    }
    file.finish();
    return withoutKey;
}

void TForm1::refuseRowsWithoutKey(const Table& table, const QStringList& withoutKey) {
    if (!withoutKey.isEmpty())
        throw DataError(QStringLiteral("No page shown for %1 of table \"%2\" (a page's key is made from a "
                                       "whole-number Id): %3")
                            .arg(withoutKey.size() == 1 ? QStringLiteral("a row")
                                                        : QStringLiteral("%1 rows").arg(withoutKey.size()),
                                 table.name(),
                                 withoutKey.mid(0, 3).join(QStringLiteral("; ")) +
                                     (withoutKey.size() > 3 ? QStringLiteral("; ...") : QString())));
}

void TForm1::DecryptContent(const Field& field, QByteArray& buffer, int32_t id, int& count) {
    char key[qel::RowKeyLength];
    qel::rowKey(FContentKeyPrefix, id, key);

    // The blob's bytes are shared with the table's copy, not copied again; the
    // reference is dropped on every way out.
    const QByteArray content = field.blobBytes();
    if (content.size() > std::numeric_limits<int>::max()) {
        WipeBytes(key, 0, sizeof key);
        throw DataError(QStringLiteral("Field \"%1\" of row %2 is too large to decipher").arg(field.name()).arg(id));
    }
    buffer.resize(content.size());
    count = 0;
    if (!content.isEmpty()) {
        qel::decipherPage(*QEL_blowfish1, key, content.constData(), buffer.data(), uint32_t(content.size()));
        count = int(content.size());
    }
    WipeBytes(key, 0, sizeof key);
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
