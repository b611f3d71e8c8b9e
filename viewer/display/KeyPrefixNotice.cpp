/*
 * Warns in a band when the pages just shown judge the key prefix wrong. checkPages weighs the
 * pages and passes the result to setShown, which emits shownChanged when the notice really appears
 * or goes. The close button takes the same path but first sets FDismissed, after which no verdict
 * brings the notice back. The constructor prepares a whole and a compact text, between which
 * setCompact switches.
 */
#include "viewer/display/KeyPrefixNotice.h"

#include "pages/KeyEvidence.h"
#include "settings/Settings.h"
#include "viewer/boundary/PlainToolTip.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

#include <string_view>

using namespace qel;
using namespace qel::settings;

namespace qel::viewer {

KeyPrefixNotice::KeyPrefixNotice(const QString& prefixSource, QWidget* parent)
    : QFrame(parent), FText(new QLabel(this)), FClose(new QToolButton(this)) {
    setObjectName(QStringLiteral("KeyPrefixNotice"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(0xFF, 0xF4, 0xC2));
    colours.setColor(QPalette::WindowText, Qt::black);
    setPalette(colours);

    // Without a known source the tip names both places where a prefix can be set.
    const QString where =
        prefixSource.isEmpty()
            ? QCoreApplication::translate("KeyPrefixNotice", "the environment variable %1 or the settings file %2")
                  .arg(qel::settings::PrefixVariable, SettingsPlaces::defaultUserFile())
            : prefixSource;
    // Short enough for the band; the whole of it in the tool tip.
    const QString lead = QCoreApplication::translate(
                             "KeyPrefixNotice", "<b>These pages do not look like text:</b> the %1 is probably wrong")
                             .arg(qel::settings::PrefixKey);
    FWholeText = lead + QCoreApplication::translate("KeyPrefixNotice",
                                                    ". Use File > Forget this bank's key and open the bank again.");
    FCompactText = lead + QLatin1Char('.');
    FText->setText(FWholeText);
    // setCompact leaves the tip alone, so it must hold the advice that the compact text drops.
    FText->setToolTip(qel::viewer::plainToolTip(
        QCoreApplication::translate("KeyPrefixNotice",
                                    "The %1 was taken from %2. Forget this bank's key (File menu) and open the bank "
                                    "again to be asked for it, or set the right one there.")
            .arg(qel::settings::PrefixKey, where)));
    FText->setTextFormat(Qt::RichText);
    FClose->setText(QStringLiteral("\u00D7"));
    FClose->setToolTip(QCoreApplication::translate("KeyPrefixNotice", "Close this notice"));
    FClose->setAutoRaise(true);
    // FDismissed is set first, so that a slot on shownChanged already finds dismissed() true.
    connect(FClose, &QToolButton::clicked, this, [this] {
        FDismissed = true;
        setShown(false);
    });

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 0, 2, 0);
    layout->addWidget(FText, 1);
    layout->addWidget(FClose);
    // An explicit hide keeps the notice away when its parent is shown, and gives setShown its
    // starting state.
    hide();
}

QString KeyPrefixNotice::text() const {
    return FText->text();
}

void KeyPrefixNotice::setCompact(bool compact) {
    FText->setText(compact ? FCompactText : FWholeText);
}

void KeyPrefixNotice::checkPages(const QList<QByteArray>& pages) {
    qel::KeyEvidence evidence;
    // The size is passed along because a wrongly deciphered page may contain zero bytes.
    for (const QByteArray& page : pages) evidence.add(std::string_view(page.constData(), size_t(page.size())));
    setShown(evidence.verdict() == qel::KeyVerdict::Wrong && !FDismissed);
}

void KeyPrefixNotice::setShown(bool shown) {
    // isHidden, not isVisible: the latter is also false while the parent window is not shown, and
    // a needed change would then be skipped.
    if (shown == !isHidden()) return;
    setVisible(shown);
    emit shownChanged(shown);
}

}  // namespace qel::viewer
