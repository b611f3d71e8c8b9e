#pragma once
// ViewMemory: what the viewer remembers between runs about how the user looks
// at the data: the panes' zoom and the grids' column widths. It is kept in its
// own file beside the user's settings file (never in it, and never with a
// secret), through QSettings. An empty file name remembers nothing.

#include <QHash>
#include <QObject>
#include <QSettings>

#include <memory>

class QTableView;

class ViewMemory : public QObject {
    Q_OBJECT
public:
    explicit ViewMemory(const QString& file, QObject* parent = nullptr);
    ~ViewMemory() override;

    // <directory of the user's settings file>/view.ini
    static QString defaultFile();

    double zoom() const;
    void setZoom(double factor);

    // Gives the grid the widths remembered for the table's fields, then follows
    // the user's changes. The widths are put back after the grid's rows are
    // read again (the answers after each display), which would reset them.
    void keepColumnWidths(QTableView* grid, const QString& table);

    // Writes what is remembered to the file.
    void save();

private:
    void applyWidths(QTableView* grid, const QString& table);

    std::unique_ptr<QSettings> FSettings;
    double FZoom = 1.0;
    QHash<QString, QHash<QString, int>> FWidths;  // table -> field -> width
    bool FApplying = false;
};
