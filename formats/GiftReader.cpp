// GIFT: plain text, one question a paragraph (questions apart by a blank line),
// "//" lines comments. "::Title::[format]text{answers}"; a multiple-choice
// question has "~" choices ("=" the right one, "~%50%" a weighted one), a
// true/false one {T} or {F}. Other kinds are named and skipped.

#include "formats/PageText.h"
#include "formats/Readers.h"
#include "formats/XmlInput.h"

#include <QRegularExpression>

namespace qel::formats {

using interchange::AnswerRecord;
using interchange::TaskRecord;

namespace {

constexpr qint64 QuestionLimit = XmlInput::TokenLimit;

// The position of the first unescaped occurrence of `what` from `from`, -1 when none.
qsizetype findUnescaped(const QString& text, const QString& what, qsizetype from = 0) {
    // A backslash takes the next character with it, so neither can start a match: in "a\{b{c" the
    // search for "{" passes index 2 and returns 4.
    for (qsizetype i = from; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\\')) {
            ++i;
            continue;
        }
        if (text.mid(i, what.size()) == what) return i;
    }
    return -1;
}

QString unescape(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\\') && i + 1 < text.size()) {
            const QChar next = text[++i];
            // "\n" becomes a line break; any other escaped character stands for itself. A lone
            // backslash at the very end is kept.
            out += next == QLatin1Char('n') ? QChar(QLatin1Char('\n')) : next;
        } else {
            out += text[i];
        }
    }
    return out;
}

struct Choice {
    QChar mark;
    QString text;  // escaped, feedback dropped
};

// Splits the answer block at unescaped marks: "~Berlin =Paris#yes ~\=x" gives "~" with "Berlin ",
// "=" with "Paris" and "~" with "\=x". Text before the first mark is dropped, and a block without
// marks gives an empty list.
std::vector<Choice> choicesOf(const QString& block) {
    std::vector<Choice> choices;
    for (qsizetype i = 0; i < block.size(); ++i) {
        if (block[i] == QLatin1Char('\\')) {
            // The pair is copied with its backslash, because the searches for "#" and "->" and the
            // final unescape() still have to tell escaped characters from marks.
            if (!choices.empty()) choices.back().text += block.mid(i, 2);
            ++i;
            continue;
        }
        if (block[i] == QLatin1Char('=') || block[i] == QLatin1Char('~'))
            choices.push_back({block[i], {}});
        else if (!choices.empty())
            choices.back().text += block[i];
    }
    for (auto& choice : choices) {
        const qsizetype feedback = findUnescaped(choice.text, QStringLiteral("#"));
        if (feedback >= 0) choice.text.truncate(feedback);
    }
    return choices;
}

// Serves one paragraph: read() fills FTask and moves it into the sink, so every question needs an
// object of its own. FLine is the paragraph's first line and stands in each message about it.
class GiftQuestion {
public:
    GiftQuestion(const QString& file, qint64 line, int number) : FFile(file), FLine(line), FNumber(number) {}

    void read(QString text, interchange::RecordSink& sink) {
        text = text.trimmed();
        if (text.startsWith(QLatin1String("$CATEGORY:"))) return;
        if (text.startsWith(QLatin1String("::"))) {
            // Starts after the opening "::". In "::A\:::rest" the escaped colon is passed over,
            // the end is found at 5 and the caption is "A:".
            const qsizetype end = findUnescaped(text, QStringLiteral("::"), 2);
            if (end < 0) throw FormatError(FFile, FLine, QStringLiteral("a title opened with :: is not closed"));
            FTask.caption = unescape(text.mid(2, end - 2)).trimmed();
            text = text.mid(end + 2).trimmed();
        }
        // Stays false without a tag and for the other three formats, whose text goes through
        // plainAsHtml().
        bool html = false;
        static const QRegularExpression format(QStringLiteral("^\\[(html|moodle|plain|markdown)\\]"));
        if (const auto match = format.match(text); match.hasMatch()) {
            html = match.captured(1) == QLatin1String("html");
            text = text.mid(match.capturedLength());
        }
        // Structure is found in the still escaped text and unescape() comes last; the other way
        // round, a literal "\{" would open the answers.
        const qsizetype open = findUnescaped(text, QStringLiteral("{"));
        if (open < 0) return skip(sink, QStringLiteral("a description (no answers)"));
        const qsizetype close = findUnescaped(text, QStringLiteral("}"), open);
        if (close < 0) throw FormatError(FFile, FLine, QStringLiteral("the answers opened with { are not closed"));
        const QString block = text.mid(open + 1, close - open - 1).trimmed();
        QString question = text.left(open).trimmed();
        const QString after = text.mid(close + 1).trimmed();
        // A question with text after its answers gets a gap where they stood: "The sky is {=blue
        // ~red} today." becomes "The sky is _____ today."
        if (!after.isEmpty()) question += QStringLiteral(" _____ ") + after;
        // Done before any skip below, so that those messages can show a caption even for an
        // untitled question.
        if (FTask.caption.isEmpty()) FTask.caption = captionFromText(unescape(question));
        FTask.page = pageBytes(html ? unescape(question) : plainAsHtml(unescape(question)));
        const auto toHtml = [html](const QString& escaped) {
            const QString text = unescape(escaped).trimmed();
            return pageBytes(html ? text : plainAsHtml(text));
        };

        // The dot must match line breaks too, as feedback after "#" may run over several lines of
        // the paragraph.
        static const QRegularExpression truth(QStringLiteral("^(T|TRUE|F|FALSE)\\s*(#.*)?$"),
                                              QRegularExpression::DotMatchesEverythingOption);
        if (block.isEmpty()) return skip(sink, QStringLiteral("an essay"));
        if (block.startsWith(QLatin1Char('#'))) return skip(sink, QStringLiteral("a numerical question"));
        // Tested before the choices: "T" holds no mark, so choicesOf() would return nothing and
        // the question would be skipped as a short answer.
        if (const auto match = truth.match(block); match.hasMatch()) {
            const bool isTrue = match.captured(1).startsWith(QLatin1Char('T'));
            FTask.answers.push_back(
                AnswerRecord{{}, QStringLiteral("true"), isTrue, pageBytes(QStringLiteral("true"))});
            FTask.answers.push_back(
                AnswerRecord{{}, QStringLiteral("false"), !isTrue, pageBytes(QStringLiteral("false"))});
            return sink.task(std::move(FTask));
        }
        // All choices are looked at before any answer is added: one unescaped "->" makes it a
        // matching question, and without a single "~" there is nothing wrong to choose, which
        // makes it a short answer.
        const auto choices = choicesOf(block);
        bool anyWrong = false;
        for (const auto& choice : choices) {
            if (findUnescaped(choice.text, QStringLiteral("->")) >= 0)
                return skip(sink, QStringLiteral("a matching question"));
            anyWrong = anyWrong || choice.mark == QLatin1Char('~');
        }
        if (!anyWrong) return skip(sink, QStringLiteral("a short-answer question"));
        static const QRegularExpression weight(QStringLiteral("^\\s*%(-?[0-9]+(\\.[0-9]+)?)%"));
        for (const auto& choice : choices) {
            AnswerRecord answer;
            QString text = choice.text;
            answer.isRight = choice.mark == QLatin1Char('=');
            if (const auto match = weight.match(text); match.hasMatch()) {
                // A weight overrules the mark: "~%50%" is right, "~%-50%" and "=%0%" are wrong.
                // The size of a positive weight is not kept.
                answer.isRight = match.captured(1).toDouble() > 0;
                text = text.mid(match.capturedLength());
            }
            answer.page = toHtml(text);
            FTask.answers.push_back(std::move(answer));
        }
        sink.task(std::move(FTask));
    }

private:
    // The caption is what read() has found so far; a description is skipped before one is drawn
    // from its text, so it shows only an explicit title.
    void skip(interchange::RecordSink& sink, const QString& kind) {
        // One pass of arg(): a file name or caption holding "%2" stays as it is.
        sink.skipped(QStringLiteral("%1:%2: question %3 \"%4\": %5")
                         .arg(FFile, QString::number(FLine), QString::number(FNumber), FTask.caption, kind));
    }

    QString FFile;
    qint64 FLine;
    int FNumber;
    TaskRecord FTask;
};

}  // namespace

// Gathers lines into a paragraph and hands it to a GiftQuestion at each blank line and at the end
// of the file. Comment lines are left out but still counted, so line numbers match the file; they
// do not end a paragraph.
void readGift(QIODevice& device, const QString& file, interchange::RecordSink& sink) {
    QString paragraph;
    qint64 lineNumber = 0;
    qint64 start = 0;
    int number = 0;
    // Safe to call with nothing gathered: several blank lines in a row neither make a question nor
    // use up a number.
    const auto flush = [&] {
        if (paragraph.trimmed().isEmpty()) {
            paragraph.clear();
            return;
        }
        GiftQuestion(file, start, ++number).read(paragraph, sink);
        paragraph.clear();
    };
    for (;;) {
        // A line in pieces of 64 KB (readLine reserves what it may return), up to the limit.
        QByteArray bytes;
        while (!bytes.endsWith('\n')) {
            const QByteArray piece = device.readLine(64 * 1024);
            if (piece.isEmpty()) break;
            bytes += piece;
            // Checked after every piece, so an endless line is stopped before it is held whole.
            // With no paragraph begun, the line being read is the one to name, and it is not
            // counted yet, hence the + 1.
            if (paragraph.size() + bytes.size() > QuestionLimit)
                throw FormatError(file, paragraph.isEmpty() ? lineNumber + 1 : start,
                                  QStringLiteral("a question of more than %1 MB").arg(QuestionLimit / (1024 * 1024)));
        }
        if (bytes.isEmpty()) {
            // An empty read means the end or an error; only atEnd() tells them apart.
            if (!device.atEnd())
                throw FormatError(file, lineNumber, QStringLiteral("cannot read: %1").arg(device.errorString()));
            break;
        }
        ++lineNumber;
        if (lineNumber == 1 && bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
        const QString line = QString::fromUtf8(bytes);
        if (line.trimmed().isEmpty()) {
            flush();
            continue;
        }
        if (line.trimmed().startsWith(QLatin1String("//"))) continue;
        if (paragraph.isEmpty()) start = lineNumber;
        paragraph += line;
    }
    // The last question need not be followed by a blank line.
    flush();
}

}  // namespace qel::formats
