#pragma once
// KeyPrefixNotice: a band above the grids saying that the pages just shown do
// not look like text, so the ContentKeyPrefix is probably wrong, and how to
// change it. It appears only when the task's pages judge the prefix wrong
// (pages/KeyEvidence.h): short pages, binary content beside text, or too little
// to tell leave it away. Not modal: the window goes on working, and the user
// may close the notice (it then stays away for the rest of the run). It
// disappears by itself when a later task's pages do not judge it wrong.

#include <QFrame>

class QLabel;
class QToolButton;

namespace qel::viewer {

class KeyPrefixNotice : public QFrame {
    Q_OBJECT
public:
    // prefixSource: where the prefix came from ("environment variable ...",
    // "the settings file ..."); may be empty.
    explicit KeyPrefixNotice(const QString& prefixSource, QWidget* parent = nullptr);

    // The deciphered pages of the task just shown (its question page, its
    // answers page).
    void checkPages(const QList<QByteArray>& pages);
    QString text() const;
    // A shorter text, for a band shared with another note: where to change
    // the prefix is then in the tool tip only.
    void setCompact(bool compact);
    bool dismissed() const { return FDismissed; }

signals:
    // The notice appeared or went away.
    void shownChanged(bool shown);

private:
    void setShown(bool shown);

    QLabel* FText;
    QString FWholeText;
    QString FCompactText;
    QToolButton* FClose;
    bool FDismissed = false;
};

}  // namespace qel::viewer
