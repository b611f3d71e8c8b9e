/*
 * Shares one strip among the row note, the prefix notice, the page-directory note and the bank's
 * name, all children of the canvas. placeNotes gives out the room from the left; place then fits
 * the bank's name into what remains at the right, or hides it. Geometry is set only there, so
 * place must run again whenever a part appears, goes away or changes its text.
 */
#include "viewer/display/NoticeBand.h"

#include "viewer/boundary/PlainToolTip.h"
#include "viewer/display/KeyPrefixNotice.h"

#include <QLabel>

#include <algorithm>

namespace qel::viewer {

namespace {

QLabel* plainLabel(const char* name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(QLatin1String(name));
    label->hide();
    return label;
}

}  // namespace

NoticeBand::NoticeBand(QWidget* canvas, const QString& prefixSource, const QString& pageDirectoryNote)
    : QObject(canvas),
      FBank(plainLabel("BankName", canvas)),
      FRowNote(nullptr),
      FNotice(nullptr),
      FPageDirectoryNote(plainLabel("PageDirectoryNote", canvas)),
      FPageDirectoryText(pageDirectoryNote) {
    FRowNote = plainLabel("RowNote", canvas);
    FNotice = new KeyPrefixNotice(prefixSource, canvas);
    FPageDirectoryNote->setToolTip(qel::viewer::plainToolTip(FPageDirectoryText));
    FPageDirectoryNote->setVisible(!FPageDirectoryText.isEmpty());
}

// Sets only the text; the label stays as it was until the next place decides whether it fits.
void NoticeBand::setBank(const QString& name, const QString& whole) {
    FBank->setText(tr("Bank: %1").arg(name));
    FBank->setToolTip(qel::viewer::plainToolTip(whole));
}

void NoticeBand::place(QRect band) {
    placeNotes(band);
    // In what the notes leave free at the band's right end, when its name fits there.
    int used = band.left();
    // QRect::right() is the last pixel inside, so the first free one is right() + 1.
    for (const QWidget* part : {static_cast<QWidget*>(FRowNote), static_cast<QWidget*>(FNotice)})
        if (!part->isHidden()) used = std::max(used, part->geometry().right() + 1);
    // This label is stretched over the rest of the band, so its text is measured instead. The
    // whole text counts: a note that had to be cut leaves no room for the bank.
    if (!FPageDirectoryNote->isHidden())
        used = std::max(used, FPageDirectoryNote->geometry().left() +
                                  FPageDirectoryNote->fontMetrics().horizontalAdvance(FPageDirectoryText));
    const int width = FBank->sizeHint().width() + 8;
    // With a band from 0 to 799 and a width of 100, the name shows while used is at most 699; the
    // label then starts at 700 and is 96 wide.
    FBank->setVisible(!FBank->text().isEmpty() && band.right() - used >= width);
    FBank->setGeometry(band.right() - width + 1, band.y() + 1, width - 4, band.height() - 2);
}

void NoticeBand::placeNotes(QRect band) {
    if (!FRowNote->isHidden()) {
        const int width = std::min(FRowNote->sizeHint().width() + 8, band.width() / 2);
        FRowNote->setGeometry(band.x() + 4, band.y() + 1, width - 4, band.height() - 2);
        FRowNote->setText(FRowNote->fontMetrics().elidedText(FRowNote->toolTip(), Qt::ElideRight, width - 4));
        // band is a copy; moving its left edge keeps the right one, so the widths below are of
        // what is left.
        band.setLeft(band.left() + width + 2);
    }
    const bool notice = !FNotice->isHidden();
    const bool shared = notice && !FPageDirectoryNote->isHidden();
    // Must come before sizeHint is read below, since the hint follows the text. A shared band of
    // 900 gives the notice at most 600.
    FNotice->setCompact(shared);
    const int noticeWidth = shared ? std::min(FNotice->sizeHint().width(), band.width() * 2 / 3) : band.width();
    FNotice->setGeometry(band.x(), band.y(), noticeWidth, band.height());
    const QRect note = band.adjusted(notice ? noticeWidth + 6 : 4, 1, 0, -1);
    FPageDirectoryNote->setGeometry(note);
    // Cut from the whole text each time, so a wider band brings the words back.
    FPageDirectoryNote->setText(
        FPageDirectoryNote->fontMetrics().elidedText(FPageDirectoryText, Qt::ElideRight, note.width()));
}

}  // namespace qel::viewer
