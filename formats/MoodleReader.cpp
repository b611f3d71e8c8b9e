// Moodle XML: <quiz> holding <question type="...">; a multiple-choice or
// true/false question becomes a task, its <answer>s the task's answers.

#include "formats/PageText.h"
#include "formats/Readers.h"
#include "formats/XmlInput.h"

#include <QUrl>

#include <cmath>
#include <vector>

namespace qel::formats {

using interchange::AnswerRecord;
using interchange::TaskRecord;

namespace {

// A text element with the files it carries (<text> and <file> children).
QString readRichText(XmlInput& in) {
    // Read first: the attributes belong to the current start tag and are gone once nextChild()
    // moves on.
    const QString format = in.reader().attributes().value(QLatin1String("format")).toString();
    // The depth of this element, by which nextChild() knows its children from what follows. Each
    // branch below consumes its child whole before the next call.
    const int depth = in.depth();
    QString text;
    std::vector<std::pair<QString, QByteArray>> files;
    while (in.nextChild(depth)) {
        const auto name = in.reader().name();
        if (name == QLatin1String("text")) {
            text = in.readText();
        } else if (name == QLatin1String("file")) {
            const auto attributes = in.reader().attributes();
            const QString fileName =
                attributes.value(QLatin1String("path")).toString() + attributes.value(QLatin1String("name")).toString();
            const QByteArray data = QByteArray::fromBase64(in.readText().toLatin1());
            files.emplace_back(fileName, data);
        } else {
            in.skipElement();
        }
    }
    // A missing format counts as HTML. Converted before the images go in, so that their URIs do
    // not pass through plainAsHtml().
    if (format != QLatin1String("html") && !format.isEmpty()) text = plainAsHtml(text);
    for (const auto& [fileName, data] : files) {
        const QString uri = imageUri(fileName, data);
        // Without a URI the placeholder stays in the text as it is.
        if (uri.isEmpty()) continue;
        const QString relative = fileName.startsWith(QLatin1Char('/')) ? fileName : QLatin1Char('/') + fileName;
        text.replace(QStringLiteral("@@PLUGINFILE@@") + relative, uri);
        // The text may name the file plainly or percent-encoded: for "a b.png" both
        // "@@PLUGINFILE@@/a b.png" and "@@PLUGINFILE@@/a%20b.png" are replaced. Slashes are left
        // unencoded, so folders in the path still match.
        text.replace(QStringLiteral("@@PLUGINFILE@@") + QString::fromLatin1(QUrl::toPercentEncoding(relative, "/")),
                     uri);
    }
    return text;
}

struct Question {
    QString type;
    qint64 line = 0;
    TaskRecord task;
};

// Fills the task from the children in whatever order they come; a child that is absent leaves its
// field at the default.
void readQuestion(XmlInput& in, Question& question) {
    const int depth = in.depth();
    while (in.nextChild(depth)) {
        const auto name = in.reader().name();
        if (name == QLatin1String("name")) {
            question.task.caption = readRichText(in);
        } else if (name == QLatin1String("questiontext")) {
            question.task.page = pageBytes(readRichText(in));
        } else if (name == QLatin1String("defaultgrade")) {
            bool ok = false;
            const double grade = in.readText().trimmed().toDouble(&ok);
            // The bound keeps the rounded grade within int32_t, whose largest value is 2147483647.
            // NaN needs the isfinite() test, as it compares false with any bound.
            if (!ok || !std::isfinite(grade) || std::fabs(grade) > 2e9)
                in.fail(QStringLiteral("<defaultgrade> is not a number"));
            // Rounds halves away from zero: 2.5 becomes 3.
            question.task.score = int32_t(std::lround(grade));
        } else if (name == QLatin1String("idnumber")) {
            bool ok = false;
            const int id = in.readText().trimmed().toInt(&ok);
            // An idnumber that is not a whole number is ignored, not an error.
            if (ok) question.task.id = id;
        } else if (name == QLatin1String("answer")) {
            AnswerRecord answer;
            const QString fraction = in.reader().attributes().value(QLatin1String("fraction")).toString();
            answer.isRight = fraction.toDouble() > 0;
            answer.page = pageBytes(readRichText(in));
            question.task.answers.push_back(std::move(answer));
        } else {
            in.skipElement();
        }
    }
}

}  // namespace

void readMoodle(QIODevice& device, const QString& file, interchange::RecordSink& sink) {
    XmlInput in(device, file);
    // Passes over whatever precedes the root element, such as comments.
    for (;;) {
        const auto token = in.next();
        if (token == QXmlStreamReader::EndDocument) in.fail(QStringLiteral("no <quiz> element"));
        if (token == QXmlStreamReader::StartElement) break;
    }
    if (in.reader().name() != QLatin1String("quiz"))
        in.fail(QStringLiteral("the document is <%1>, not Moodle XML's <quiz>").arg(in.reader().name()));
    int number = 0;
    // 1 is the depth of <quiz>, the root.
    while (in.nextChild(1)) {
        if (in.reader().name() != QLatin1String("question")) {
            in.skipElement();
            continue;
        }
        Question question;
        question.type = in.reader().attributes().value(QLatin1String("type")).toString();
        // Taken before readQuestion() moves the reader on, so the message names the line of the
        // question's start.
        question.line = in.line();
        if (question.type == QLatin1String("category")) {
            in.skipElement();
            continue;
        }
        // Counted after the category check, so categories do not shift the question numbers in
        // messages.
        ++number;
        readQuestion(in, question);
        // Decided only after reading, because the message about a skipped question shows its
        // caption.
        if (question.type == QLatin1String("multichoice") || question.type == QLatin1String("truefalse"))
            sink.task(std::move(question.task));
        else
            sink.skipped(QStringLiteral("%1:%2: question %3 \"%4\" of type %5")
                             .arg(file, QString::number(question.line), QString::number(number), question.task.caption,
                                  question.type));
    }
    // Reads on past </quiz> and returns only at the end of the document.
    while (in.next() != QXmlStreamReader::EndDocument) {
    }
}

}  // namespace qel::formats
