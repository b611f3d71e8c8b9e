/*
 * Gives the viewer tests their files, windows and input. Windows are opened with their errors
 * collected in a list, input goes in as key events, and the event loop is then run by hand so that
 * posted work and deferred deletions are done before a test looks at the result. The SQL helpers
 * work on a database file apart from the window. Failures in preparing files or running SQL end
 * the program through qFatal.
 */
#include "tests/viewer/TestSupport.h"

#include "tests/support/window/TForm1Probe.h"

#include "data/DataError.h"
#include "tests/support/DataTestSupport.h"

#include <QFile>
#include <QLineEdit>
#include <QSqlError>
#include <QSqlQuery>

using namespace qeltest;
using namespace qel::viewer;

using namespace qel::data;

namespace qeltest {

QString sampleDatabase() {
    return QStringLiteral(QEL_TEST_DATA_DIR "/sample/sample.sqlite");
}

QString expectedPage(int taskId, const QString& kind) {
    // Task 7 with kind "ques" gives a path ending in 7.ques.htm.
    return QStringLiteral(QEL_TEST_DATA_DIR "/sample/expected/%1.%2.htm").arg(taskId).arg(kind);
}

QString demoPrefix() {
    return QString::fromLatin1(SampleKeyPrefix);
}

QString samplePassword() {
    return QString::fromLatin1(SampleJetPassword);
}

std::unique_ptr<OpenForm> openForm(const FormSettings& settings) {
    auto open = std::make_unique<OpenForm>();
    open->form = std::make_unique<TForm1>(settings);
    // The reporter holds the address of `errors`. OpenForm is on the heap, so the address stays
    // good when the unique_ptr is handed to the caller.
    open->form->setErrorReporter([errors = &open->errors](const QString& message) { errors->append(message); });
    QCoreApplication::processEvents();
    return open;
}

std::unique_ptr<OpenForm> openForm(const QString& database, const QString& pageDirectory, const QString& prefix) {
    return openForm(FormSettings{database, QString(), prefix, pageDirectory, {}, {}});
}

void typeIntoGridCell(DataGrid* grid, int row, int column, const QString& text) {
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(row, column));
    QTest::keyClick(grid, Qt::Key_F2);
    // The editor exists only once F2 has opened it. If it is missing, QVERIFY records the failure
    // and leaves this function only, so the calling test goes on.
    auto* editor = grid->viewport()->findChild<QLineEdit*>();
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    // The grid commits the cell and deletes the editor from the event loop.
    QCoreApplication::processEvents();
    // processEvents alone does not carry out deferred deletions. Left alive, the old editor could
    // be found by the next call's findChild.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QRect geometryOnArea(TForm1& form, QWidget* widget) {
    return QRect(widget->mapTo(probe(form).clientArea(), QPoint()), widget->size());
}

void settle() {
    // Several rounds, because work done in one may post events for the next.
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

namespace {

// A window without a bank: no task to go to, none shown.
class PanesWindow : public WindowServices {
public:
    explicit PanesWindow(QWidget& window) : FWindow(window) {}
    QWidget* windowWidget() override { return &FWindow; }
    bool goToTask(int32_t) override { return false; }
    QString shownTaskName() const override { return QStringLiteral("task"); }
    // Runs the action directly and reports success; an exception from it passes through to the
    // caller.
    bool handle(const std::function<void()>& action) override {
        action();
        return true;
    }
    bool settleRowEdits(const char*) override { return true; }
    void showTaskAfresh() override {}
    void returnFocus() override {}

private:
    QWidget& FWindow;
};

}  // namespace

// The members are built in the order of their declaration, so the profile and the window exist
// before the panes that need them. The window is the panes' parent and deletes them; the commands
// and services are destroyed before it, the profile after it.
PanesWithCommands::PanesWithCommands(const QString& pageDirectory)
    : profile(pageDirectory),
      services(std::make_unique<PanesWindow>(window)),
      question(new BrowserPane(profile, &window)),
      answers(new BrowserPane(profile, &window)) {
    auto* find = new FindBar(question, answers, &window);
    commands = std::make_unique<ViewerCommands>(*services, ViewerCommandsParts{question, answers, find, nullptr});
    commands->tell = [this](const QString& message) { told << message; };
}

PanesWithCommands::~PanesWithCommands() = default;

ModalDialogCloser::ModalDialogCloser() {
    // The timer also fires inside a dialog's own event loop, so a test blocked in exec() gets
    // free. Each tick closes one dialog at most, and one that refuses to close is counted again 50
    // ms later.
    QObject::connect(&FTimer, &QTimer::timeout, [this] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            ++FClosed;
            modal->close();
        }
    });
    FTimer.start(50);
}

QString copySample(const QTemporaryDir& dir, const QString& name) {
    const QString path = dir.filePath(name);
    // QFile::copy does not overwrite, so an earlier copy of that name is removed first.
    QFile::remove(path);
    if (!QFile::copy(sampleDatabase(), path)) qFatal("cannot copy the sample database");
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return path;
}

QVariantList query(const QString& file, const QString& sql) {
    QVariantList result;
    // The QSqlQuery lives only inside the callback, so it does not outlast the use of the
    // connection. A statement without rows leaves the list empty.
    withConnection(file, [&](QSqlDatabase db) {
        QSqlQuery q(db);
        if (!q.exec(sql)) qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        while (q.next()) result << q.value(0);
    });
    return result;
}

void execute(const QString& file, const QString& sql) {
    // The result is dropped, but a failing statement still ends the program.
    query(file, sql);
}

}  // namespace qeltest
