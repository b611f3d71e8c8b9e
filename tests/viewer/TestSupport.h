#pragma once
// Helpers shared by the viewer tests: the sample database, a scratch copy of
// it, the window opened as the tests open it, and a main() that prepares the
// browser engine (the in-memory store is tests/support/FakeRowStores.h).

#include "tests/support/FakeRowStores.h"
#include "tests/support/QtFiles.h"
#include "tests/support/SampleSecrets.h"
#include "viewer/Unit1.h"
#include "viewer/chrome/ViewerCommands.h"
#include "viewer/grids/DataGrid.h"
#include "viewer/panes/BrowserPane.h"

#include <QApplication>
#include <QSqlDatabase>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>
#include <vector>

namespace qeltest {

QString sampleDatabase();
QString expectedPage(int taskId, const QString& kind);  // kind: "ques" or "ans"
QString demoPrefix();
QString samplePassword();  // of the Jet sample, tests/fixtures/jet/sample.mdb

// A window as the tests open it: what it reports as errors is collected
// instead of shown. `watchers` (model testers and the like) go before the form.
struct OpenForm {
    std::unique_ptr<TForm1> form;
    QStringList errors;
    std::vector<std::unique_ptr<QObject>> watchers;
};

// Opens the window, then lets the grids take up the tables' current rows from
// the event loop, as they do before a user can press a key.
std::unique_ptr<OpenForm> openForm(const FormSettings& settings);
// The usual case: no password, the sample's prefix unless told otherwise.
std::unique_ptr<OpenForm> openForm(const QString& database, const QString& pageDirectory,
                                   const QString& prefix = demoPrefix());

// Types into a cell of a grid the way a user does: select it, F2, type, Enter.
void typeIntoGridCell(qel::viewer::DataGrid* grid, int row, int column, const QString& text);
// A control's geometry on the window's area below the menu bar.
QRect geometryOnArea(TForm1& form, QWidget* widget);
// Lets the timers of a handled event run (the window shows a task, the grids
// follow their tables, from the event loop).
void settle();

// The window's two panes (one profile) and its commands over them, without a
// database: for pages written by the test itself. What the commands would
// tell the user is collected in `told`.
struct PanesWithCommands {
    explicit PanesWithCommands(const QString& pageDirectory);
    ~PanesWithCommands();

    qel::viewer::PaneProfile profile;
    QWidget window;
    std::unique_ptr<qel::viewer::WindowServices> services;
    qel::viewer::BrowserPane* question;
    qel::viewer::BrowserPane* answers;
    std::unique_ptr<qel::viewer::ViewerCommands> commands;
    QStringList told;
};

// Closes every modal dialog that comes up while it lives, counting them: a
// page that may not open dialogs must leave the count at 0.
class ModalDialogCloser {
public:
    ModalDialogCloser();
    int closed() const { return FClosed; }

private:
    QTimer FTimer;
    int FClosed = 0;
};

// A writable copy of the sample database inside `dir`.
QString copySample(const QTemporaryDir& dir, const QString& name = QStringLiteral("sample.sqlite"));

// Runs SQL on a database file through a connection of its own, as another
// program would; returns the first column of every row.
QVariantList query(const QString& file, const QString& sql);
void execute(const QString& file, const QString& sql);

}  // namespace qeltest

// QTEST_MAIN with the attribute the browser engine needs before the application exists.
#define QEL_VIEWER_TEST_MAIN(TestClass)                             \
    int main(int argc, char* argv[]) {                              \
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts); \
        QApplication application(argc, argv);                       \
        TestClass test;                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                  \
        return QTest::qExec(&test, argc, argv);                     \
    }
