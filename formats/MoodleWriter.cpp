// Moodle XML out: every task a multiple-choice question; the right answers share
// the grade (fraction 100 / their number), the others get 0.

#include "formats/PageText.h"
#include "formats/Readers.h"
#include "formats/SavedOutput.h"

#include <QXmlStreamWriter>

#include <algorithm>

namespace qel::formats {

using interchange::TaskRecord;

namespace {

// Streams a quiz to XML as the tasks arrive: the constructor opens the document and its root
// element, each task adds one complete question, and finish closes the root and commits the
// output. No task is kept once it has been written. The XML writer works straight on the output's
// device, so a failed write shows up as its error state, which check turns into a FormatError
// after each task and again before the commit. finish has to come last, because the closing tags
// must be written before the commit.
class MoodleWriter : public FormatWriter {
public:
    explicit MoodleWriter(const QString& path) : FOutput(path), FXml(&FOutput.device()) {
        FXml.setAutoFormatting(true);
        FXml.writeStartDocument();
        FXml.writeStartElement(QStringLiteral("quiz"));
    }

    void task(TaskRecord&& task) override {
        FXml.writeStartElement(QStringLiteral("question"));
        FXml.writeAttribute(QStringLiteral("type"), QStringLiteral("multichoice"));
        FXml.writeStartElement(QStringLiteral("name"));
        FXml.writeTextElement(QStringLiteral("text"), xmlSafe(task.caption));
        FXml.writeEndElement();
        writeRich(QStringLiteral("questiontext"), task.page);
        // A task without a score or an id leaves the element out rather than writing a zero.
        if (task.score) FXml.writeTextElement(QStringLiteral("defaultgrade"), QString::number(*task.score));
        if (task.id) FXml.writeTextElement(QStringLiteral("idnumber"), QString::number(*task.id));
        const auto right =
            std::count_if(task.answers.begin(), task.answers.end(), [](const auto& answer) { return answer.isRight; });
        // Only exactly one right answer makes the question single-choice; none or several give
        // "false".
        FXml.writeTextElement(QStringLiteral("single"), right == 1 ? QStringLiteral("true") : QStringLiteral("false"));
        FXml.writeTextElement(QStringLiteral("shuffleanswers"), QStringLiteral("false"));
        // Three right answers get 33.33333 each. With none right, max keeps the divisor at 1, and
        // the share is then not used by any answer.
        const QString share = QString::number(100.0 / double(std::max<qint64>(right, 1)), 'f', 5);
        for (const auto& answer : task.answers) {
            FXml.writeStartElement(QStringLiteral("answer"));
            FXml.writeAttribute(QStringLiteral("fraction"), answer.isRight ? share : QStringLiteral("0"));
            FXml.writeAttribute(QStringLiteral("format"), QStringLiteral("html"));
            writeText(pageText(answer.page));
            FXml.writeEndElement();
        }
        FXml.writeEndElement();
        check();
    }

    void skipped(const QString&) override {}

    void finish() override {
        FXml.writeEndElement();
        FXml.writeEndDocument();
        check();
        FOutput.commit();
    }

private:
    void writeRich(const QString& element, const QByteArray& page) {
        FXml.writeStartElement(element);
        FXml.writeAttribute(QStringLiteral("format"), QStringLiteral("html"));
        writeText(pageText(page));
        FXml.writeEndElement();
    }

    // A page as CDATA, as Moodle writes it: no markup escaped, so the file stays
    // near the pages' size and reads back in one token.
    void writeText(const QString& html) {
        FXml.writeStartElement(QStringLiteral("text"));
        // CDATA has no way to escape a control character, so xmlSafe must take those out first.
        FXml.writeCDATA(xmlSafe(html));
        FXml.writeEndElement();
    }

    void check() {
        // The writer does not throw by itself, so without this test a full disk would go unnoticed
        // until the commit.
        if (FXml.hasError())
            throw FormatError(FOutput.device().fileName(), 0,
                              QStringLiteral("cannot write: %1").arg(FOutput.device().errorString()));
    }

    // Must stay declared before FXml: members are initialised in this order, and FXml is given the
    // address of this one's device.
    SavedOutput FOutput;
    QXmlStreamWriter FXml;
};

}  // namespace

std::unique_ptr<FormatWriter> moodleWriter(const QString& path) {
    return std::make_unique<MoodleWriter>(path);
}

}  // namespace qel::formats
