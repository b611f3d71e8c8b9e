/*
 * Turns the field and check boxes into a search request, hands it to a background TaskSearch and
 * lists the hits as they come in. Hits and counts arrive as signals: addHits() appends to FHits
 * and to the tree together, the progress handler keeps the latest counts in FTally, and ended()
 * makes the closing status from both. Tree items hold only an index into FHits, so the two are
 * filled and emptied together. A running search is stopped before its results are released,
 * because stopping calls ended() at once and that still reads them.
 */
#include "viewer/search/SearchPanel.h"

#include "search/TextMatch.h"
#include "viewer/boundary/PlainToolTip.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace qel;
using namespace qel::taskpages;

namespace qel::viewer {

namespace {

// The order is that of the header labels set in the constructor; a column moved here has to move
// there too.
enum Column { TaskColumn, CaptionColumn, WhereColumn, SnippetColumn };
// HitRole is set on the task column and holds an index into FHits; the other three are set on the
// snippet column and hold the runs to draw.
enum Role { HitRole = Qt::UserRole, BeforeRole, MatchRole, AfterRole };

// The snippet drawn as text in three runs, the match on the highlight colour:
// no markup is ever read from the page's words.
class SnippetDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Lets the style draw the empty cell first, then lays the three runs side by side over it,
    // each as wide as the font measures it.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem base = option;
        initStyleOption(&base, index);
        // initStyleOption() has filled in the item's text; left there, the style would draw it
        // under the runs.
        base.text.clear();
        base.widget->style()->drawControl(QStyle::CE_ItemViewItem, &base, painter, base.widget);
        painter->save();
        // The runs are not shortened to the column, so without the clip a long snippet would paint
        // over its neighbours.
        painter->setClipRect(option.rect);
        const QFontMetrics metrics(option.font);
        QRect rest = option.rect.adjusted(3, 0, 0, 0);
        const bool selected = option.state & QStyle::State_Selected;
        const QColor text = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
        for (const int role : {BeforeRole, MatchRole, AfterRole}) {
            const QString run = index.data(role).toString();
            const int width = metrics.horizontalAdvance(run);
            const QRect box(rest.left(), rest.top(), width, rest.height());
            if (role == MatchRole) {
                // The yellow is fixed, whatever the palette or selection, so the text on it is
                // fixed to black as well. Two pixels are left free above and below.
                painter->fillRect(box.adjusted(0, 2, 0, -2), QColor(255, 230, 0));
                painter->setPen(Qt::black);
            } else {
                painter->setPen(text);
            }
            painter->drawText(box, int(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine), run);
            // The next run starts where this one ended: from 103, a first run 40 wide puts the
            // match at 143.
            rest.setLeft(rest.left() + width);
        }
        painter->restore();
    }
};

// Only an answer's text carries its row number, as in "answer 57 caption"; a hit in a question
// reads just "caption" or "question".
QString whereText(const SearchHit& hit) {
    if (hit.kind == PageKind::Question)
        return hit.place == MatchPlace::Caption ? QCoreApplication::translate("SearchPanel", "caption")
                                                : QCoreApplication::translate("SearchPanel", "question");
    return hit.place == MatchPlace::Caption
               ? QCoreApplication::translate("SearchPanel", "answer %1 caption").arg(hit.rowId)
               : QCoreApplication::translate("SearchPanel", "answer %1").arg(hit.rowId);
}

QString resultsText(qint64 count) {
    // %n: the languages with more than one plural form pick theirs.
    return count == 1 ? QCoreApplication::translate("SearchPanel", "1 result")
                      : QCoreApplication::translate("SearchPanel", "%n results", nullptr, int(count));
}

// "12 results", or "10000 of 725238 results shown" past the limit; then the
// places not searched to their end, where a match may be missing.
QString foundText(qint64 shown, const SearchProgress& progress) {
    // A batch's hits arrive before its counts, so a search stopped between the two may have more
    // shown than counted; the plain number shown is used then.
    QString text =
        progress.matches > shown
            ? QCoreApplication::translate("SearchPanel", "%1 of %2 shown").arg(shown).arg(resultsText(progress.matches))
            : resultsText(shown);
    if (progress.cutShort > 0)
        text +=
            QCoreApplication::translate("SearchPanel",
                                        "; %1 not searched to the end (the pattern is too costly there): "
                                        "a match may be missing")
                .arg(progress.cutShort == 1
                         ? QCoreApplication::translate("SearchPanel", "1 page or caption")
                         : QCoreApplication::translate("SearchPanel", "%1 pages or captions").arg(progress.cutShort));
    return text;
}

}  // namespace

// Builds the panel hidden and connects it. The bank function is only stored here and is called
// anew for each search, so a search takes the location and secrets as they are at that moment. The
// action and the search are children of the panel and go with it.
SearchPanel::SearchPanel(SearchBank bank, QWidget* parent)
    : QFrame(parent),
      FOpenAction(new QAction(QCoreApplication::translate("SearchPanel", "Find in &all tasks..."), this)),
      FBank(std::move(bank)),
      FSearch(new TaskSearch(this)) {
    setObjectName(QStringLiteral("SearchPanel"));
    FOpenAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    FOpenAction->setShortcutContext(Qt::WindowShortcut);
    connect(FOpenAction, &QAction::triggered, this, [this] {
        // An already visible panel only gets the focus back. beforeOpen may be unset, and calling
        // an empty std::function throws.
        if (isHidden() && beforeOpen) beforeOpen();
        open();
    });
    FActions.add(FOpenAction, MenuGroup::GoFind);
    setFrameShape(QFrame::StyledPanel);
    FField = new QLineEdit(this);
    FField->setPlaceholderText(QCoreApplication::translate("SearchPanel", "Find in every task"));
    FField->setClearButtonEnabled(true);
    FField->setAccessibleName(QCoreApplication::translate("SearchPanel", "Find in every task"));
    FSearchButton = new QPushButton(QCoreApplication::translate("SearchPanel", "Search"), this);
    FStopButton = new QPushButton(QCoreApplication::translate("SearchPanel", "Stop"), this);
    // Enabled by search() and disabled again by ended(), so it follows the running search.
    FStopButton->setEnabled(false);
    auto* close = new QPushButton(QCoreApplication::translate("SearchPanel", "Close"), this);
    FCase = new QCheckBox(QCoreApplication::translate("SearchPanel", "Match case"), this);
    FWholeWord = new QCheckBox(QCoreApplication::translate("SearchPanel", "Whole word"), this);
    FRegex = new QCheckBox(QCoreApplication::translate("SearchPanel", "Regex"), this);
    FRegex->setToolTip(QCoreApplication::translate("SearchPanel", "A regular expression (Perl syntax)"));
    FCaptions = new QCheckBox(QCoreApplication::translate("SearchPanel", "Captions"), this);
    FQuestions = new QCheckBox(QCoreApplication::translate("SearchPanel", "Questions"), this);
    FAnswers = new QCheckBox(QCoreApplication::translate("SearchPanel", "Answers"), this);
    for (QCheckBox* where : {FCaptions, FQuestions, FAnswers}) where->setChecked(true);
    FProgress = new QProgressBar(this);
    // An idle, empty bar: a range of 0 to 0 would show the moving busy bar instead.
    FProgress->setRange(0, 1);
    FProgress->setValue(0);
    FProgress->setMaximumHeight(14);
    FStatus = new QLabel(this);
    // The status may hold an engine's error or a pattern's problem, which a label would otherwise
    // show as rich text if it looked like markup.
    FStatus->setTextFormat(Qt::PlainText);
    FResults = new QTreeWidget(this);
    FResults->setAccessibleName(QCoreApplication::translate("SearchPanel", "Search results"));
    FResults->setRootIsDecorated(false);
    // Lets the view measure one row for all, which matters with up to ResultLimit of them.
    FResults->setUniformRowHeights(true);
    FResults->setHeaderLabels(
        {QCoreApplication::translate("SearchPanel", "Task"), QCoreApplication::translate("SearchPanel", "Caption"),
         QCoreApplication::translate("SearchPanel", "Where"), QCoreApplication::translate("SearchPanel", "Snippet")});
    // The view does not take ownership of a column's delegate, so it is made a child of the tree.
    FResults->setItemDelegateForColumn(SnippetColumn, new SnippetDelegate(FResults));
    FResults->header()->resizeSection(TaskColumn, 40);
    FResults->header()->resizeSection(CaptionColumn, 90);
    FResults->header()->resizeSection(WhereColumn, 80);
    // Both filters lead to eventFilter(), which sees the keys before the tree and the field do.
    FResults->installEventFilter(this);
    FField->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* row = new QHBoxLayout;
    row->addWidget(FField, 1);
    row->addWidget(FSearchButton);
    row->addWidget(FStopButton);
    row->addWidget(close);
    layout->addLayout(row);
    auto* how = new QHBoxLayout;
    for (QCheckBox* option : {FCase, FWholeWord, FRegex}) how->addWidget(option);
    how->addStretch();
    layout->addLayout(how);
    auto* where = new QHBoxLayout;
    where->addWidget(new QLabel(QStringLiteral("In:"), this));
    for (QCheckBox* option : {FCaptions, FQuestions, FAnswers}) where->addWidget(option);
    where->addStretch();
    layout->addLayout(where);
    layout->addWidget(FProgress);
    layout->addWidget(FStatus);
    layout->addWidget(FResults, 1);

    connect(FField, &QLineEdit::returnPressed, this, &SearchPanel::search);
    connect(FSearchButton, &QPushButton::clicked, this, &SearchPanel::search);
    connect(FStopButton, &QPushButton::clicked, this, &SearchPanel::stop);
    connect(close, &QPushButton::clicked, this, &SearchPanel::close);
    // A click comes this way, Enter in the list through eventFilter(); both end in choose().
    connect(FResults, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { choose(item); });
    connect(FSearch, &TaskSearch::found, this, &SearchPanel::addHits);
    connect(FSearch, &TaskSearch::progressed, this, [this](const SearchProgress& progress) {
        FTally = progress;
        const qint64 done = progress.rowsDone, total = progress.rowsTotal;
        // The bar counts in thousands of rows past what an int holds.
        const int scale = total > 1000000000 ? 1000 : 1;
        // At least 1, since a total of 0 would make the bar a busy one. For 3000000000 rows the
        // scale is 1000 and the range ends at 3000000.
        FProgress->setRange(0, int(std::max<qint64>(total, 1) / scale));
        FProgress->setValue(int(std::min(done, total) / scale));
    });
    connect(FSearch, &TaskSearch::finished, this, &SearchPanel::ended);
    hide();
}

// The old pattern is selected, so typing replaces it and Enter repeats it.
void SearchPanel::open() {
    show();
    FField->setFocus();
    FField->selectAll();
}

// The search is stopped first: once stop() returns, hits still queued are dropped and cannot
// refill the list emptied next.
void SearchPanel::close() {
    FSearch->stop();
    releaseResults();
    hide();
    emit closed();
}

void SearchPanel::releaseResults() {
    FResults->clear();
    // A new list is assigned because clear() may keep the old one's allocated memory.
    FHits = QList<SearchHit>();
    FTally = SearchProgress();
}

// Checks everything before it touches the running search: a faulty pattern, no place chosen or a
// bank that cannot be had only sets the status, and the earlier search and its results stay. An
// empty field does nothing at all.
void SearchPanel::search() {
    const QString pattern = FField->text();
    if (pattern.isEmpty()) return;
    // This matcher is made only to learn whether the pattern can be used; the search's thread
    // builds its own.
    const QString problem = TextMatcher(pattern, FRegex->isChecked(), false).problem();
    if (!problem.isEmpty()) {
        setStatus(problem);
        return;
    }
    SearchScope scope;
    scope.captions = FCaptions->isChecked();
    scope.questions = FQuestions->isChecked();
    scope.answers = FAnswers->isChecked();
    if (!scope.captions && !scope.pages()) {
        setStatus(
            QCoreApplication::translate("SearchPanel", "Choose where to search: captions, questions or answers."));
        return;
    }
    TaskSearchRequest request;
    try {
        request = FBank();
    } catch (const std::exception& problem) {
        setStatus(QString::fromUtf8(problem.what()));
        return;
    }
    // If a search is running, this calls ended() before it returns, which writes a "Stopped"
    // status, resets a busy bar and disables Stop. So the new status, the busy bar and the enabled
    // button have to be set after it.
    FSearch->stop();
    releaseResults();
    FProgress->setRange(0, 0);  // busy until the rows are counted
    setStatus(QCoreApplication::translate("SearchPanel", "Searching..."));
    request.pattern = pattern;
    request.regex = FRegex->isChecked();
    // The box says "Match case", the request holds the opposite.
    request.ignoreCase = !FCase->isChecked();
    request.wholeWord = FWholeWord->isChecked();
    request.scope = scope;
    request.keep = ResultLimit;
    FStopButton->setEnabled(true);
    // Started last, with the list already empty, so the first hit gets index 0.
    FSearch->start(std::move(request));
}

void SearchPanel::stop() {
    FSearch->stop();
}

QString SearchPanel::status() const {
    return FStatus->text();
}

// The item must be one of the current list. The reference points into FHits and holds only until
// that list is next changed.
const SearchHit& SearchPanel::hitOf(const QTreeWidgetItem* item) const {
    return FHits.at(item->data(TaskColumn, HitRole).toInt());
}

// Appends one batch in the order given. The items are collected and added to the tree in one call
// rather than one by one.
void SearchPanel::addHits(const QList<SearchHit>& hits) {
    QList<QTreeWidgetItem*> items;
    for (const SearchHit& hit : hits) {
        auto* item = new QTreeWidgetItem;
        // The size before the append below is the index this hit will get: with 200 hits held, the
        // next item stores 200.
        item->setData(TaskColumn, HitRole, int(FHits.size()));
        // A row without a task key is still listed, but choose() does nothing for it, as there is
        // no task to show.
        item->setText(TaskColumn, hit.taskHasKey ? QString::number(hit.taskId) : QStringLiteral("?"));
        item->setText(CaptionColumn, hit.caption);
        item->setToolTip(CaptionColumn, qel::viewer::plainToolTip(hit.caption));
        item->setText(WhereColumn, whereText(hit));
        // SnippetDelegate draws from the three roles; the full text stays the item's display text
        // for what else reads it, such as size hints.
        item->setText(SnippetColumn, hit.before + hit.match + hit.after);
        item->setToolTip(SnippetColumn, qel::viewer::plainToolTip(hit.before + hit.match + hit.after));
        item->setData(SnippetColumn, BeforeRole, hit.before);
        item->setData(SnippetColumn, MatchRole, hit.match);
        item->setData(SnippetColumn, AfterRole, hit.after);
        FHits.append(hit);
        items.append(item);
    }
    FResults->addTopLevelItems(items);
    // Makes the first result current without selecting it, so that Enter in the list has an item
    // to act on. Later batches leave the user's current item alone.
    if (!FResults->currentItem() && FResults->topLevelItemCount() > 0)
        FResults->setCurrentItem(FResults->topLevelItem(0), 0, QItemSelectionModel::NoUpdate);
    setStatus(QCoreApplication::translate("SearchPanel", "Searching... ") + resultsText(FHits.size()));
}

// Null comes from eventFilter() when Enter is pressed in a list with no current item.
void SearchPanel::choose(QTreeWidgetItem* item) {
    if (!item) return;
    const SearchHit& hit = hitOf(item);
    if (hit.taskHasKey) emit resultChosen(hit.taskId, hit.matched);
}

// Called for every end of a search, also from within stop(). An error comes before the other
// cases, and "No results" is said only if everything was searched to its end: with no hits and one
// page cut short, the status starts with "0 results" and goes on to the warning.
void SearchPanel::ended(bool stopped, const QString& error) {
    FStopButton->setEnabled(false);
    // Still busy means no counts ever arrived; a plain range ends the movement.
    if (FProgress->maximum() == 0) FProgress->setRange(0, 1);
    if (!error.isEmpty())
        setStatus(QCoreApplication::translate("SearchPanel", "The search failed: ") + error);
    else if (stopped)
        setStatus(QCoreApplication::translate("SearchPanel", "Stopped: ") + foundText(FHits.size(), FTally));
    else if (FHits.isEmpty() && FTally.cutShort == 0)
        setStatus(QCoreApplication::translate("SearchPanel", "No results"));
    else
        setStatus(foundText(FHits.size(), FTally));
    // A finished search fills the bar whatever the row counts said; a stopped or failed one leaves
    // it where it stood.
    if (!stopped && error.isEmpty()) FProgress->setValue(FProgress->maximum());
    emit searchEnded();
}

void SearchPanel::setStatus(const QString& text) {
    FStatus->setText(text);
}

// Handles keys pressed in the field and the list; returning true keeps the key from the widget
// itself.
bool SearchPanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QFrame::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape) {
        close();
        return true;
    }
    // Only for the list: Enter in the field must pass through, since it starts the search by
    // returnPressed.
    if (watched == FResults && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
        choose(FResults->currentItem());
        return true;
    }
    // Moves from the field into the results; with an empty list the key goes on to the field.
    if (watched == FField && (key->key() == Qt::Key_Down) && FResults->topLevelItemCount() > 0) {
        FResults->setFocus();
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

}  // namespace qel::viewer
