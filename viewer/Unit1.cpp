#include "Unit1.h"

#include "BrowserPane.h"
#include "Connection.h"
#include "DataError.h"
#include "DataGrid.h"
#include "PageGuard.h"
#include "Table.h"
#include "TableModel.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QMessageBox>

namespace {

const QString TasksTable = QStringLiteral("t_Tasks");
const QString AnswersTable = QStringLiteral("t_Answers");

// The window's outer size is 870 x 640; the client area is that less the
// usual frame (8 pixels each side, a 31-pixel caption).
constexpr QPoint WindowPosition(97, 123);
constexpr QSize ClientSize(870 - 16, 640 - 39);

void requireField(Table& table, const QString& name, FieldKind kind, const char* kindName)
{
    const int column = table.fieldIndex(name);
    if (column < 0)
        throw DataError(QStringLiteral("Table \"%1\" has no field \"%2\"").arg(table.name(), name));
    if (table.fields()[column].kind != kind)
        throw DataError(QStringLiteral("Field \"%1\" of table \"%2\" is not %3 field")
                            .arg(name, table.name(), QLatin1String(kindName)));
}

}  // namespace

TForm1::TForm1(const FormSettings& settings, QWidget* parent)
    : QWidget(parent), FPageDirectory(settings.pageDirectory), FContentKeyPrefix(settings.contentKeyPrefix)
{
    FReportError = [this](const QString& message) { QMessageBox::critical(this, windowTitle(), message); };
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Form1"));
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                      QStringLiteral("DejaVu Sans")});
    font.setPixelSize(11);
    setFont(font);
    QPalette face = palette();
    face.setColor(QPalette::Window, face.color(QPalette::Button));
    setPalette(face);
    setAutoFillBackground(true);

    createComponents();
    placeComponents();
    try {
        openDatabase(settings);
    } catch (...) {
        teardown();
        throw;
    }
}

TForm1::~TForm1() { teardown(); }

void TForm1::createComponents()
{
    FPaneProfile = new PaneProfile(FPageDirectory, this);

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

    // Created in tab order.
    DBGrid1 = new DataGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setDataSource(DataSource1);
    DBNavigator2 = new Navigator(this);
    DBNavigator2->setObjectName(QStringLiteral("DBNavigator2"));
    DBNavigator2->setDataSource(DataSource1);
    WB1 = new BrowserPane(*FPaneProfile, this);
    WB1->setObjectName(QStringLiteral("WB1"));
    WB2 = new BrowserPane(*FPaneProfile, this);
    WB2->setObjectName(QStringLiteral("WB2"));
    DBGrid2 = new DataGrid(this);
    DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
    DBGrid2->setDataSource(DataSource2);
    setTabOrder(DBGrid1, DBNavigator2);
    setTabOrder(DBNavigator2, WB1);
    setTabOrder(WB1, WB2);
    setTabOrder(WB2, DBGrid2);

    connect(DBGrid1, &DataGrid::keyReleased, this,
            [this](int key, Qt::KeyboardModifiers shift) { handle([&] { DBGrid1KeyUp(key, shift); }); });
    connect(DBNavigator2, &Navigator::clicked, this,
            [this](NavigateButton button) { handle([&] { DBNavigator2Click(button); }); });
    for (DataGrid* grid : {DBGrid1, DBGrid2})
        connect(grid, &DataGrid::error, this, &TForm1::reportError);
    for (TableModel* source : {DataSource1, DataSource2})
        connect(source, &TableModel::error, this, &TForm1::reportError);
    connect(DBNavigator2, &Navigator::error, this, &TForm1::reportError);
}

void TForm1::placeComponents()
{
    move(WindowPosition);
    resize(ClientSize);
    DBGrid1->setGeometry(0, 24, 361, 153);
    DBNavigator2->setGeometry(248, 552, 240, 25);
    WB1->setGeometry(0, 184, 361, 353);
    WB2->setGeometry(368, 184, 476, 353);
    DBGrid2->setGeometry(368, 24, 481, 153);
}

void TForm1::openDatabase(const FormSettings& settings)
{
    ADOConnection1->open(settings.databasePath, settings.databasePassword);
    ADOTable2->open(ADOConnection1->openTable(TasksTable));
    ADOTable1->open(ADOConnection1->openTable(AnswersTable));
    // The fields the display reads. "HtmlImgCont", whose content is never read,
    // is checked where the display looks it up.
    requireField(*ADOTable2, QStringLiteral("Id"), FieldKind::Integer, "an integer");
    requireField(*ADOTable2, QStringLiteral("HtmlContCmpr"), FieldKind::Blob, "a blob");
    requireField(*ADOTable1, QStringLiteral("Id"), FieldKind::Integer, "an integer");
    requireField(*ADOTable1, QStringLiteral("TaskID"), FieldKind::Integer, "an integer");
    requireField(*ADOTable1, QStringLiteral("HtmlContCmpr"), FieldKind::Blob, "a blob");
}

void TForm1::teardown()
{
    // Views before their models, models before their tables, tables before the
    // connection, pages before their profile.
    delete DBGrid1;
    delete DBGrid2;
    delete DBNavigator2;
    delete WB1;
    delete WB2;
    delete DataSource1;
    delete DataSource2;
    delete ADOTable1;
    delete ADOTable2;
    delete ADOConnection1;
    delete FPaneProfile;
    DBGrid1 = DBGrid2 = nullptr;
    DBNavigator2 = nullptr;
    WB1 = WB2 = nullptr;
    DataSource1 = DataSource2 = nullptr;
    ADOTable1 = ADOTable2 = nullptr;
    ADOConnection1 = nullptr;
    FPaneProfile = nullptr;
}

void TForm1::setPageDirectory(const QString& directory)
{
    FPageDirectory = directory;
    FPaneProfile->guard()->setDirectory(directory);
}

void TForm1::closeEvent(QCloseEvent* event)
{
    FormClose();
    event->accept();
}

void TForm1::FormClose()
{
    DBGrid1->setEnabled(false);
    DBGrid2->setEnabled(false);
    ADOConnection1->close();
    ADOTable1->close();
    ADOTable2->close();
}

void TForm1::DBGrid1KeyUp(int, Qt::KeyboardModifiers) {}

void TForm1::DBNavigator2Click(NavigateButton) {}

void TForm1::handle(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const std::exception& e) {
        reportError(QString::fromUtf8(e.what()));
    }
}

void TForm1::reportError(const QString& message) { FReportError(message); }
