#pragma once
// NoticeBand: the band above the grids. The row note first (the task was
// deleted or changed by others), then the notice about the prefix, then as
// much of the page-directory note as fits; each one's whole text in its tool
// tip.

#include <QObject>
#include <QRect>
#include <QString>

class QLabel;
class QWidget;

namespace qel::viewer {

class KeyPrefixNotice;

class NoticeBand : public QObject {
    Q_OBJECT
public:
    // pageDirectoryNote: why the page files are not beside the program (empty: they are).
    NoticeBand(QWidget* canvas, const QString& prefixSource, const QString& pageDirectoryNote);

    QLabel* rowNote() const { return FRowNote; }
    KeyPrefixNotice* notice() const { return FNotice; }
    QLabel* pageDirectoryNote() const { return FPageDirectoryNote; }

    // The bank shown, at the band's right end where the notes leave room
    // (`whole`: its tool tip).
    void setBank(const QString& name, const QString& whole);

    // Each part put in the band (again, after one was shown or hidden).
    void place(QRect band);

private:
    void placeNotes(QRect band);

    QLabel* FBank;
    QLabel* FRowNote;
    KeyPrefixNotice* FNotice;
    QLabel* FPageDirectoryNote;
    QString FPageDirectoryText;  // whole, as plain text (the label shows as much as fits)
};

}  // namespace qel::viewer
