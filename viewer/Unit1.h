#pragma once
// TForm1: the viewer's one window. Two grids (tasks, answers), the navigator on
// the tasks, two browser panes (question, answers) and the data components.
// Creating it opens the database and both tables; closing it runs FormClose.

#include "Navigator.h"

#include <QWidget>

#include <functional>

class BrowserPane;
class Connection;
class DataGrid;
class PaneProfile;
class Table;
class TableModel;

struct FormSettings {
    QString databasePath;
    QString databasePassword;
    QString contentKeyPrefix;
    // Where the page files go: the program's directory unless a test says otherwise.
    QString pageDirectory;
};

class TForm1 : public QWidget {
    Q_OBJECT
public:
    // Throws DataError when the database or a table or field it needs is missing.
    explicit TForm1(const FormSettings& settings, QWidget* parent = nullptr);
    ~TForm1() override;

    // The components, under the names they have on the form.
    DataGrid* DBGrid1 = nullptr;
    Navigator* DBNavigator2 = nullptr;
    BrowserPane* WB1 = nullptr;
    BrowserPane* WB2 = nullptr;
    DataGrid* DBGrid2 = nullptr;
    Connection* ADOConnection1 = nullptr;
    Table* ADOTable2 = nullptr;  // "t_Tasks"
    Table* ADOTable1 = nullptr;  // "t_Answers", filtered
    TableModel* DataSource1 = nullptr;
    TableModel* DataSource2 = nullptr;

    void FormClose();
    void DBGrid1KeyUp(int key, Qt::KeyboardModifiers shift);
    void DBNavigator2Click(NavigateButton button);

    QString pageDirectory() const { return FPageDirectory; }
    void setPageDirectory(const QString& directory);

    // The window's error box; tests catch the messages instead.
    void setErrorReporter(std::function<void(const QString&)> report) { FReportError = std::move(report); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void createComponents();
    void placeComponents();
    void openDatabase(const FormSettings& settings);
    void teardown();
    // Runs an event handler; an exception that leaves it goes to the error box.
    void handle(const std::function<void()>& handler);
    void reportError(const QString& message);

    PaneProfile* FPaneProfile = nullptr;
    QString FPageDirectory;
    QString FContentKeyPrefix;
    std::function<void(const QString&)> FReportError;
};
