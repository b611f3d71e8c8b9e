/*
 * Shows the built-in Markdown guide in a window and scrolls it to a section. sectionFor() maps the
 * focused widget to a heading, and showSection() finds that heading in the loaded document; links
 * clicked in the text end in showSection() too. Headings and link fragments are both reduced by
 * slug() before they are compared.
 */
#include "viewer/chrome/UserGuide.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>

namespace qel::viewer {

namespace {

// Built in from docs/user-guide.md (chrome/CMakeLists.txt).
const QString GuideResource = QStringLiteral(":/help/user-guide.md");

// Loads nothing the guide names: a picture or a file beside it would be read
// from wherever the program was started.
class GuideBrowser : public QTextBrowser {
public:
    using QTextBrowser::QTextBrowser;
    QVariant loadResource(int, const QUrl&) override { return {}; }
};

// "Keys and commands" becomes "keys-and-commands", and "What's new?" becomes "whats-new". A slug
// passed through again stays as it is, which lets showSection() take either form.
QString slug(const QString& heading) {
    QString result;
    for (const QChar c : heading.toLower()) {
        if (c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_'))
            result += c;
        else if (c == QLatin1Char(' '))
            result += QLatin1Char('-');
    }
    return result;
}

}  // namespace

UserGuide::UserGuide(QWidget* parent) : QDialog(parent), FBrowser(new GuideBrowser(this)) {
    setObjectName(QStringLiteral("UserGuide"));
    setWindowTitle(tr("User guide"));
    resize(760, 640);
    FBrowser->setObjectName(QStringLiteral("UserGuideText"));
    FBrowser->setAccessibleName(tr("User guide"));
    // With link opening off the browser does not navigate by itself, which would replace the
    // guide's text, but it still emits anchorClicked.
    FBrowser->setOpenLinks(false);
    FBrowser->setOpenExternalLinks(false);
    QFile file(GuideResource);
    if (file.open(QIODevice::ReadOnly))
        FBrowser->setMarkdown(QString::fromUtf8(file.readAll()));
    else
        FBrowser->setPlainText(tr("The user guide is missing from this build."));
    // A link to another section of the guide ("#keys-and-commands") is followed; others are not.
    connect(FBrowser, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        // "#the-panes" has neither scheme nor path and is followed. "other.md#top" has a path and
        // a web address has a scheme, so both are ignored.
        if (url.scheme().isEmpty() && url.path().isEmpty()) showSection(url.fragment());
    });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FBrowser);
    layout->addWidget(buttons);
}

void UserGuide::showSection(const QString& heading) {
    // A heading matches by its text or by its link's slug.
    const QString wanted = slug(heading);
    QTextDocument* document = FBrowser->document();
    // An empty slug skips the search altogether and leads to the top of the guide. When two
    // headings share a slug, the first one wins.
    for (QTextBlock block = document->begin(); block.isValid() && !wanted.isEmpty(); block = block.next()) {
        if (block.blockFormat().headingLevel() == 0 || slug(block.text()) != wanted) continue;
        // ensureCursorVisible() scrolls no further than it must. Going to the end first makes the
        // view come back upwards, so the heading stops near the top edge with its section below
        // it, not at the bottom edge.
        QTextCursor cursor(document->lastBlock());
        FBrowser->setTextCursor(cursor);
        FBrowser->ensureCursorVisible();
        FBrowser->setTextCursor(QTextCursor(block));
        FBrowser->ensureCursorVisible();
        return;
    }
    FBrowser->moveCursor(QTextCursor::Start);
}

// Climbs from the focused widget to its parents, so the innermost known name decides. The names
// have to match the object names set on the widgets. No focus, or no known name, gives an empty
// string, which showSection() takes as the top.
QString UserGuide::sectionFor(const QWidget* focus) {
    for (const QWidget* w = focus; w; w = w->parentWidget()) {
        const QString name = w->objectName();
        if (name == QLatin1String("PageEditor")) return QStringLiteral("Writing pages");
        if (name == QLatin1String("FindBar") || name == QLatin1String("WB1") || name == QLatin1String("WB2"))
            return QStringLiteral("The panes");
        if (name == QLatin1String("SearchPanel") || name.startsWith(QLatin1String("DBGrid")) ||
            name == QLatin1String("DBNavigator2"))
            return QStringLiteral("Keys and commands");
    }
    return {};
}

}  // namespace qel::viewer
