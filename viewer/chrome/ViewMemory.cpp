/*
 * Keeps what the viewer remembers between runs: zoom, column widths, window geometry, splitters,
 * answers view, language and recent banks. The constructor reads everything from an INI file into
 * members, and the getters and setters work on those. Some setters also write their value through
 * at once, whereas column widths reach the file only in save(). Without a file name there is no
 * QSettings object, and the same calls work in memory alone.
 */
#include "viewer/chrome/ViewMemory.h"

#include "data/Location.h"
#include "files/OwnerOnly.h"
#include "settings/Settings.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QTableView>
#include <QTimer>

using namespace qel;
using namespace qel::settings;

namespace qel::viewer {

using qel::data::locationWithoutPassword;

namespace {

const QString ZoomKey = QStringLiteral("Panes/Zoom");
const QString ColumnsGroup = QStringLiteral("Columns");
const QString GeometryKey = QStringLiteral("Window/Geometry");
const QString LayoutKey = QStringLiteral("Window/Splitters");
const QString AnswersKey = QStringLiteral("Panes/AnswersOneByOne");
const QString RecentKey = QStringLiteral("Recent/Banks");
const QString LanguageKey = QStringLiteral("Window/Language");
constexpr double MinimumZoom = 0.25;
constexpr double MaximumZoom = 5.0;

// Widths are kept under the column's header text and not its number, so they still fit when the
// columns change their order.
QString fieldName(const QTableView* grid, int section) {
    return grid->model() ? grid->model()->headerData(section, Qt::Horizontal).toString() : QString();
}

}  // namespace

ViewMemory::ViewMemory(const QString& file, QObject* parent) : QObject(parent) {
    if (file.isEmpty()) return;
    // Recent banks name servers and users: the folder and the file are the
    // owner's alone, made so before anything is written (a rewrite keeps the mode).
    makeOwnerOnlyFolder(QFileInfo(file).absolutePath());
    makeOwnerOnlyFile(file);
    FSettings = std::make_unique<QSettings>(file, QSettings::IniFormat);
    const double zoom = FSettings->value(ZoomKey, 1.0).toDouble();
    FZoom = zoom >= MinimumZoom && zoom <= MaximumZoom ? zoom : 1.0;
    FSettings->beginGroup(ColumnsGroup);
    for (const QString& table : FSettings->childGroups()) {
        FSettings->beginGroup(table);
        for (const QString& field : FSettings->childKeys()) {
            const int width = FSettings->value(field).toInt();
            // An entry that is no number reads as 0 and is skipped, so a damaged width cannot
            // collapse a column.
            if (width > 0) FWidths[table][field] = width;
        }
        FSettings->endGroup();
    }
    FSettings->endGroup();
    FWindowGeometry = FSettings->value(GeometryKey).toByteArray();
    FLayoutState = FSettings->value(LayoutKey).toByteArray();
    FAnswersOneByOne = FSettings->value(AnswersKey, false).toBool();
    FLanguage = FSettings->value(LanguageKey).toString();
    // Passwords are stripped on reading too, in case the file holds a location with one, and a
    // list longer than RecentCount is cut to its first entries.
    for (const QString& location : FSettings->value(RecentKey).toStringList())
        if (!location.isEmpty() && FRecent.size() < RecentCount) FRecent << locationWithoutPassword(location);
}

ViewMemory::~ViewMemory() = default;

void ViewMemory::setAnswersOneByOne(bool on) {
    FAnswersOneByOne = on;
    if (FSettings) FSettings->setValue(AnswersKey, on);
}

void ViewMemory::setLanguage(const QString& code) {
    FLanguage = code;
    if (!FSettings) return;
    FSettings->setValue(LanguageKey, code);
    // Written out at once, since the choice takes effect at the next start and should not depend
    // on save() being reached.
    FSettings->sync();
}

void ViewMemory::addRecentBank(const QString& location) {
    // A URI's password never goes into the file.
    const QString shown = locationWithoutPassword(location);
    if (shown.isEmpty()) return;
    // The old entry is removed before the new one goes in front, so a bank is listed once: with A,
    // B, C remembered, opening C gives C, A, B.
    FRecent.removeAll(shown);
    FRecent.prepend(shown);
    while (FRecent.size() > RecentCount) FRecent.removeLast();
    if (!FSettings) return;
    FSettings->setValue(RecentKey, FRecent);
    FSettings->sync();
}

QString ViewMemory::defaultFile() {
    return QFileInfo(SettingsPlaces::defaultUserFile()).absolutePath() + QStringLiteral("/view.ini");
}

double ViewMemory::zoom() const {
    return FZoom;
}

void ViewMemory::setZoom(double factor) {
    // Out-of-range factors are clamped here, unlike on loading: 7.0 becomes 5.0.
    FZoom = qBound(MinimumZoom, factor, MaximumZoom);
    if (FSettings) FSettings->setValue(ZoomKey, FZoom);
}

// The grid needs its model before this call: without one no widths are applied now, and no reset
// is watched later.
void ViewMemory::keepColumnWidths(QTableView* grid, const QString& table) {
    applyWidths(grid, table);
    connect(grid->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this, grid, table](int section, int, int width) {
                // FApplying keeps the resizes made by applyWidths() from being recorded as the
                // user's. A width of 0, which a hidden column reports, does not replace the
                // remembered one.
                if (!FApplying && width > 0) FWidths[table][fieldName(grid, section)] = width;
            });
    if (grid->model())
        connect(grid->model(), &QAbstractItemModel::modelReset, this, [this, grid, table] {
            // Put off to the next turn of the event loop, so that the view and its header have
            // dealt with the reset before the widths are set. The grid is the timer's context, so
            // the call is dropped if the grid is gone by then.
            QTimer::singleShot(0, grid, [this, grid, table] { applyWidths(grid, table); });
        });
}

void ViewMemory::applyWidths(QTableView* grid, const QString& table) {
    const QHash<QString, int> widths = FWidths.value(table);
    if (widths.isEmpty() || !grid->model()) return;
    FApplying = true;
    for (int section = 0; section < grid->model()->columnCount(); ++section) {
        const auto width = widths.constFind(fieldName(grid, section));
        // Columns without a remembered width keep the one they have.
        if (width != widths.constEnd()) grid->setColumnWidth(section, *width);
    }
    FApplying = false;
}

void ViewMemory::save() {
    if (!FSettings) return;
    FSettings->setValue(ZoomKey, FZoom);
    FSettings->setValue(AnswersKey, FAnswersOneByOne);
    // An empty geometry or splitter state means none was set in this run or read at the start, so
    // nothing is written for it.
    if (!FWindowGeometry.isEmpty()) FSettings->setValue(GeometryKey, FWindowGeometry);
    if (!FLayoutState.isEmpty()) FSettings->setValue(LayoutKey, FLayoutState);
    // The group is cleared and written anew, so the file holds exactly what FWidths holds. Tables
    // not shown in this run keep their widths, because the constructor loaded them.
    FSettings->remove(ColumnsGroup);
    FSettings->beginGroup(ColumnsGroup);
    for (auto table = FWidths.cbegin(); table != FWidths.cend(); ++table) {
        FSettings->beginGroup(table.key());
        for (auto field = table->cbegin(); field != table->cend(); ++field)
            FSettings->setValue(field.key(), field.value());
        FSettings->endGroup();
    }
    FSettings->endGroup();
    FSettings->sync();
}

}  // namespace qel::viewer
