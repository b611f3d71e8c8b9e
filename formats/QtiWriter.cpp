// QTI 2.1 out: each task an assessmentItem with one choiceInteraction (a task
// without answers has none), the right answers its correct response, the Score
// MAXSCORE's default value; a package holds one item file a task and the
// manifest naming them, written when the export finishes.

#include "formats/PageText.h"
#include "formats/QtiXhtml.h"
#include "formats/Readers.h"
#include "formats/SavedOutput.h"
#include "formats/ZipArchive.h"

#include <QBuffer>
#include <QXmlStreamWriter>

#include <algorithm>
#include <vector>

namespace qel::formats {

using interchange::TaskRecord;

namespace {

// Builds QTI item XML from task records, either straight into one output file or in memory for a
// zip package. writeItem produces the item for both writers; startRoot opens the root of items and
// of the manifest alike. The single-item writer refuses a second task. The package writer adds
// each item to the zip at once and remembers its identifier and path, from which finish builds the
// manifest, so the manifest has to be the last entry before the zip is closed.
const QString QtiNamespace = QStringLiteral("http://www.imsglobal.org/xsd/imsqti_v2p1");
const QString SchemaInstance = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");

// A task with id 42 becomes "item-42"; one without an id, third in the export, becomes "item-n3".
// The "n" keeps a running number from being taken for an id when the item is read back.
QString itemIdentifier(const TaskRecord& task, qint64 number) {
    return task.id ? QStringLiteral("item-%1").arg(*task.id) : QStringLiteral("item-n%1").arg(number);
}

// Writes an outcome variable with its default value, the place from which the reader takes the
// score of MAXSCORE.
void declaration(QXmlStreamWriter& xml, const QString& identifier, const QString& value) {
    xml.writeStartElement(QStringLiteral("outcomeDeclaration"));
    xml.writeAttribute(QStringLiteral("identifier"), identifier);
    xml.writeAttribute(QStringLiteral("cardinality"), QStringLiteral("single"));
    xml.writeAttribute(QStringLiteral("baseType"), QStringLiteral("float"));
    xml.writeStartElement(QStringLiteral("defaultValue"));
    xml.writeTextElement(QStringLiteral("value"), value);
    xml.writeEndElement();
    xml.writeEndElement();
}

// The document and its root in `ns`, naming the schema that describes it.
void startRoot(QXmlStreamWriter& xml, const QString& ns, const QString& root, const QString& schema) {
    xml.writeStartDocument();
    // Namespaces declared before a start element are written on that element, so both calls must
    // come before the root is started.
    xml.writeDefaultNamespace(ns);
    xml.writeNamespace(SchemaInstance, QStringLiteral("xsi"));
    xml.writeStartElement(ns, root);
    // The attribute holds a pair, the namespace and its schema, separated by a space. The root's
    // start tag is still open afterwards, so the caller has to write its own attributes before any
    // child.
    xml.writeAttribute(SchemaInstance, QStringLiteral("schemaLocation"), ns + QLatin1Char(' ') + schema);
}

// The parts follow the order the QTI schema prescribes: response declaration, outcome
// declarations, item body, response processing. Moving one would make the item invalid.
void writeItem(QIODevice& device, const TaskRecord& task, const QString& identifier) {
    // No indenting: inside a page's elements it would change the text.
    QXmlStreamWriter xml(&device);
    startRoot(xml, QtiNamespace, QStringLiteral("assessmentItem"),
              QStringLiteral("http://www.imsglobal.org/xsd/qti/qtiv2p1/imsqti_v2p1.xsd"));
    xml.writeAttribute(QStringLiteral("identifier"), identifier);
    xml.writeAttribute(QStringLiteral("title"), xmlSafe(task.caption));
    xml.writeAttribute(QStringLiteral("adaptive"), QStringLiteral("false"));
    xml.writeAttribute(QStringLiteral("timeDependent"), QStringLiteral("false"));

    const auto right =
        std::count_if(task.answers.begin(), task.answers.end(), [](const auto& answer) { return answer.isRight; });
    const bool hasChoices = !task.answers.empty();
    if (hasChoices) {
        xml.writeStartElement(QStringLiteral("responseDeclaration"));
        xml.writeAttribute(QStringLiteral("identifier"), QStringLiteral("RESPONSE"));
        // Only exactly one right answer makes a single response. None or several give "multiple",
        // in step with maxChoices below.
        xml.writeAttribute(QStringLiteral("cardinality"),
                           right == 1 ? QStringLiteral("single") : QStringLiteral("multiple"));
        xml.writeAttribute(QStringLiteral("baseType"), QStringLiteral("identifier"));
        // With no right answer the element is left out, since it would have no value to hold.
        if (right > 0) {
            xml.writeStartElement(QStringLiteral("correctResponse"));
            // Choices are numbered from 1 by their position among all the answers: if the first
            // and third are right, the values are choice-1 and choice-3. The simpleChoice elements
            // below must use the same numbering.
            for (size_t i = 0; i < task.answers.size(); ++i)
                if (task.answers[i].isRight)
                    xml.writeTextElement(QStringLiteral("value"), QStringLiteral("choice-%1").arg(i + 1));
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    declaration(xml, QStringLiteral("SCORE"), QStringLiteral("0"));
    if (task.score) declaration(xml, QStringLiteral("MAXSCORE"), QString::number(*task.score));

    xml.writeStartElement(QStringLiteral("itemBody"));
    // An item body takes only block elements, while a page may begin with bare text or inline
    // markup; the div accepts both.
    xml.writeStartElement(QStringLiteral("div"));
    writeQtiFlow(xml, pageText(task.page));
    xml.writeEndElement();
    if (hasChoices) {
        xml.writeStartElement(QStringLiteral("choiceInteraction"));
        xml.writeAttribute(QStringLiteral("responseIdentifier"), QStringLiteral("RESPONSE"));
        xml.writeAttribute(QStringLiteral("shuffle"), QStringLiteral("false"));
        // In QTI a maxChoices of 0 means any number of choices may be picked.
        xml.writeAttribute(QStringLiteral("maxChoices"), right == 1 ? QStringLiteral("1") : QStringLiteral("0"));
        for (size_t i = 0; i < task.answers.size(); ++i) {
            xml.writeStartElement(QStringLiteral("simpleChoice"));
            xml.writeAttribute(QStringLiteral("identifier"), QStringLiteral("choice-%1").arg(i + 1));
            writeQtiFlow(xml, pageText(task.answers[i].page));
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    // Without an interaction there is no response to compare, so the processing template is left
    // out together with the declaration.
    if (hasChoices) {
        xml.writeEmptyElement(QStringLiteral("responseProcessing"));
        xml.writeAttribute(QStringLiteral("template"),
                           QStringLiteral("http://www.imsglobal.org/question/qti_v2p1/rptemplates/match_correct"));
    }
    xml.writeEndElement();
    xml.writeEndDocument();
}

// Writes one task as an item file of its own. The output is committed only in finish, so the
// exception for a second task comes before any commit.
class QtiItemWriter : public FormatWriter {
public:
    explicit QtiItemWriter(const QString& path) : FOutput(path) {}

    void task(TaskRecord&& task) override {
        if (FWritten)
            throw FormatError(FOutput.device().fileName(), 0,
                              QStringLiteral("a QTI item holds one question; export a bank of several as a package "
                                             "(--format qti)"));
        FWritten = true;
        writeItem(FOutput.device(), task, itemIdentifier(task, 1));
    }

    void skipped(const QString&) override {}

    void finish() override { FOutput.commit(); }

private:
    SavedOutput FOutput;
    bool FWritten = false;
};

class QtiPackageWriter : public FormatWriter {
public:
    explicit QtiPackageWriter(const QString& path) : FZip(path) {}

    void task(TaskRecord&& task) override {
        // The number grows with every task, with or without an id, so it is the task's position in
        // the export and does not repeat.
        const QString identifier = itemIdentifier(task, ++FNumber);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        writeItem(buffer, task, identifier);
        // The same string names the zip entry and goes into the manifest, which keeps the two in
        // agreement.
        const QString href = QStringLiteral("items/%1.xml").arg(identifier);
        FZip.add(href, buffer.data());
        FItems.emplace_back(identifier, href);
    }

    void skipped(const QString&) override {}

    void finish() override {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        const QString cp = QStringLiteral("http://www.imsglobal.org/xsd/imscp_v1p1");
        QXmlStreamWriter xml(&buffer);
        // Indenting does no harm here, because the manifest holds no page text.
        xml.setAutoFormatting(true);
        startRoot(xml, cp, QStringLiteral("manifest"), QStringLiteral("http://www.imsglobal.org/xsd/imscp_v1p1.xsd"));
        xml.writeAttribute(QStringLiteral("identifier"), QStringLiteral("manifest-qel"));
        // The content packaging schema requires this element even if the package describes no
        // structure.
        xml.writeEmptyElement(QStringLiteral("organizations"));
        xml.writeStartElement(QStringLiteral("resources"));
        for (const auto& [identifier, href] : FItems) {
            xml.writeStartElement(QStringLiteral("resource"));
            xml.writeAttribute(QStringLiteral("identifier"), QStringLiteral("resource-") + identifier);
            xml.writeAttribute(QStringLiteral("type"), QStringLiteral("imsqti_item_xmlv2p1"));
            xml.writeAttribute(QStringLiteral("href"), href);
            xml.writeEmptyElement(QStringLiteral("file"));
            // Attributes written after writeEmptyElement still belong to that element, so this is
            // the file's href; the end element that follows closes the resource.
            xml.writeAttribute(QStringLiteral("href"), href);
            xml.writeEndElement();
        }
        xml.writeEndElement();
        xml.writeEndElement();
        xml.writeEndDocument();
        FZip.add(QStringLiteral("imsmanifest.xml"), buffer.data());
        FZip.close();
    }

private:
    ZipWriter FZip;
    // Identifier and path of each item added, in task order; finish lists them in the same order.
    std::vector<std::pair<QString, QString>> FItems;
    qint64 FNumber = 0;
};

}  // namespace

std::unique_ptr<FormatWriter> qtiItemWriter(const QString& path) {
    return std::make_unique<QtiItemWriter>(path);
}

std::unique_ptr<FormatWriter> qtiPackageWriter(const QString& path) {
    return std::make_unique<QtiPackageWriter>(path);
}

}  // namespace qel::formats
