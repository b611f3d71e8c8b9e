#pragma once
// ViewMemory: what the viewer remembers between runs about how the user looks
// at the data: the panes' zoom, the grids' column widths, the window's place,
// size and maximised state, the splitters, the answers' view, the language and the banks
// opened last (their locations only, a URI without its password). It is kept in its
// own file beside the user's settings file (never in it, and never with a
// secret), through QSettings. An empty file name remembers nothing.

#include <QHash>
#include <QObject>
#include <QSettings>

#include <memory>

class QTableView;

namespace qel::viewer {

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

    // As QWidget::saveGeometry gives it; empty: the window's first start.
    QByteArray windowGeometry() const { return FWindowGeometry; }
    void setWindowGeometry(const QByteArray& geometry) { FWindowGeometry = geometry; }
    // As WindowLayout::saveState gives it.
    QByteArray layoutState() const { return FLayoutState; }
    void setLayoutState(const QByteArray& state) { FLayoutState = state; }

    // The window's language ("en", "ru"); empty: the system locale's. Written at
    // once; it takes effect at the next start.
    QString language() const { return FLanguage; }
    void setLanguage(const QString& code);

    bool answersOneByOne() const { return FAnswersOneByOne; }
    void setAnswersOneByOne(bool on);

    // The last banks opened, the latest first, at most RecentCount.
    static constexpr int RecentCount = 8;
    QStringList recentBanks() const { return FRecent; }
    // Put first (once); written at once, so that another window sees it.
    void addRecentBank(const QString& location);

    // Writes what is remembered to the file.
    void save();

private:
    void applyWidths(QTableView* grid, const QString& table);

    std::unique_ptr<QSettings> FSettings;
    double FZoom = 1.0;
    QString FLanguage;
    QHash<QString, QHash<QString, int>> FWidths;  // table -> field -> width
    bool FApplying = false;
    QByteArray FWindowGeometry;
    QByteArray FLayoutState;
    bool FAnswersOneByOne = false;
    QStringList FRecent;
};

}  // namespace qel::viewer
