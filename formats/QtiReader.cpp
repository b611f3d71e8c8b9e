// QTI 2.1 in: an assessmentItem with one choiceInteraction is a task: the item
// body around the interaction (and its prompt) the question page, each
// simpleChoice an answer, right when the correct response or a positive mapping
// names it; MAXSCORE's default value the Score. An item with another
// interaction is named and skipped. A package's manifest lists its items; an
// image an item names inside the package becomes a data: URI.

#include "formats/PageText.h"
#include "formats/Readers.h"
#include "formats/XmlInput.h"
#include "formats/ZipArchive.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include <cmath>

namespace qel::formats {

using interchange::AnswerRecord;
using interchange::TaskRecord;

namespace {

// Turns QTI item XML into task records and hands them to a sink. For a package the manifest is
// read to its end first to collect the item names; each item is then unzipped and takes the same
// path as a single item file: openRoot checks the root element, ItemReader walks its children, and
// the rest of the document is read out. ItemReader gathers the page, the choices and the right
// identifiers in its fields and joins them only at the end of the item, so the declaration and the
// body may come in either order. Its fields are not reset, so each item needs a new ItemReader.
const QLatin1String VoidElements[] = {QLatin1String("img"), QLatin1String("br"), QLatin1String("hr"),
                                      QLatin1String("col")};

bool isVoid(QStringView name) {
    for (const auto& element : VoidElements)
        if (name == element) return true;
    return false;
}

// An answer as read from the body. The identifier is kept because whether the answer is right is
// settled only after the whole item has been read.
struct Choice {
    QString identifier;
    QString html;
};

class ItemReader {
public:
    ItemReader(XmlInput& in, const ImageSource& images) : FIn(in), FImages(images) {}

    // Expects the reader on the item's start tag, where openRoot leaves it. The attributes are
    // taken before the first nextChild, because moving on replaces them.
    void read(interchange::RecordSink& sink) {
        const auto attributes = FIn.reader().attributes();
        const QString identifier = attributes.value(QLatin1String("identifier")).toString();
        FTask.caption = attributes.value(QLatin1String("title")).toString();
        // Takes an id back from the form the writer gives it: "item-42" gives 42, while "item-n3"
        // gives no id. Nine digits at most keep the number within an int.
        static const QRegularExpression ours(QStringLiteral("^item-([0-9]{1,9})$"));
        if (const auto match = ours.match(identifier); match.hasMatch()) FTask.id = match.captured(1).toInt();
        // Taken before the children are read, so that a skipped item is reported at its start and
        // not at its end.
        const qint64 line = FIn.line();
        while (FIn.nextChild(1)) {
            const auto name = FIn.reader().name();
            if (name == QLatin1String("responseDeclaration"))
                response();
            else if (name == QLatin1String("outcomeDeclaration"))
                outcome();
            else if (name == QLatin1String("itemBody"))
                body();
            else
                FIn.skipElement();
        }
        // Identifier and title go in through one arg call, so a "%4" inside the identifier is not
        // mistaken for a placeholder.
        const QString where =
            QStringLiteral("%1:%2: item \"%3\" (%4)").arg(FIn.file()).arg(line).arg(identifier, FTask.caption);
        if (!FOther.isEmpty()) return sink.skipped(where + QStringLiteral(": %1").arg(FOther));
        // Only more than one interaction is refused; an item with none goes on as a task without
        // answers.
        if (FInteractions > 1) return sink.skipped(where + QStringLiteral(": more than one interaction"));
        FTask.page = pageBytes(FPage);
        // Rightness is decided here because FRight is complete only when both the declaration and
        // the interaction have been seen.
        for (const auto& choice : FChoices)
            FTask.answers.push_back(AnswerRecord{{}, {}, FRight.contains(choice.identifier), pageBytes(choice.html)});
        sink.task(std::move(FTask));
    }

private:
    // Collects the right identifiers of one declaration; the correct response and the mapping add
    // to the same set. The set is filed under the declaration's identifier, since only the
    // interaction tells which declaration counts.
    void response() {
        const QString identifier = FIn.reader().attributes().value(QLatin1String("identifier")).toString();
        QSet<QString> right;
        const int depth = FIn.depth();
        while (FIn.nextChild(depth)) {
            const auto name = FIn.reader().name();
            const int inner = FIn.depth();
            if (name == QLatin1String("correctResponse")) {
                while (FIn.nextChild(inner)) right.insert(FIn.readText().trimmed());
            } else if (name == QLatin1String("mapping")) {
                while (FIn.nextChild(inner)) {
                    const auto entry = FIn.reader().attributes();
                    // Text that is not a number converts to 0, so such an entry is passed over
                    // like a zero or negative one.
                    if (entry.value(QLatin1String("mappedValue")).toDouble() > 0)
                        right.insert(entry.value(QLatin1String("mapKey")).toString().trimmed());
                    FIn.skipElement();
                }
            } else {
                FIn.skipElement();
            }
        }
        FResponses.insert(identifier, right);
        // Covers a declaration that comes after the body; choices handles the usual order, with
        // the declaration first.
        if (!FResponseId.isEmpty() && FResponseId == identifier) FRight = right;
    }

    // Walks every outcome declaration to its end, but takes a value only from the default of
    // MAXSCORE.
    void outcome() {
        const bool maxScore = FIn.reader().attributes().value(QLatin1String("identifier")) == QLatin1String("MAXSCORE");
        const int depth = FIn.depth();
        while (FIn.nextChild(depth)) {
            if (!maxScore || FIn.reader().name() != QLatin1String("defaultValue")) {
                FIn.skipElement();
                continue;
            }
            const int inner = FIn.depth();
            while (FIn.nextChild(inner)) {
                bool ok = false;
                const double value = FIn.readText().trimmed().toDouble(&ok);
                // The bound keeps the rounded value within int32_t, whose largest value is
                // 2147483647. "7.5" is stored as 8. Unusable text leaves the score as it was, and
                // of several usable values the last one stays.
                if (ok && std::isfinite(value) && std::fabs(value) < 2e9) FTask.score = int32_t(std::lround(value));
            }
        }
    }

    void body() {
        const int depth = FIn.depth();
        copy(depth, FPage);
    }

    // The content of the element at `depth` as HTML, up to its end tag.
    void copy(int depth, QString& html) {
        for (;;) {
            const auto token = FIn.next();
            if (token == QXmlStreamReader::EndDocument) FIn.fail(QStringLiteral("the file ends inside the item body"));
            if (token == QXmlStreamReader::Characters) {
                // The reader hands out text with its entities resolved, so it is escaped again;
                // otherwise "a &lt; b" would turn into markup.
                html += FIn.reader().text().toString().toHtmlEscaped();
            } else if (token == QXmlStreamReader::EndElement) {
                // The element's own end tag takes the depth below the starting one. With the body
                // at depth 2, a closing </p> inside it returns from 3 to 2 and copying goes on,
                // while </itemBody> gives 1 and ends it.
                if (FIn.depth() < depth) return;
                // The reader reports an end for <br/> as well, and HTML has no </br>.
                if (!isVoid(FIn.reader().name())) html += QStringLiteral("</%1>").arg(FIn.reader().name());
            } else if (token == QXmlStreamReader::StartElement) {
                element(html);
            }
            // Tested after every token, so the text can pass the limit by no more than the last
            // piece added.
            if (html.size() > XmlInput::TokenLimit)
                FIn.fail(QStringLiteral("an item body of more than %1 MB").arg(XmlInput::TokenLimit / (1024 * 1024)));
        }
    }

    // Writes only the start tag of an element that is kept; its content and end tag come through
    // the loop in copy. A skipped element is consumed together with its end tag, so copy writes
    // nothing for it.
    void element(QString& html) {
        const QString name = FIn.reader().name().toString();
        if (name == QLatin1String("choiceInteraction")) return choices(html);
        if (name.endsWith(QLatin1String("Interaction"))) {
            // The first unsupported interaction is the one named in the report; later ones are
            // skipped without changing it.
            if (FOther.isEmpty()) FOther = QStringLiteral("a %1 is not kept").arg(name);
            return FIn.skipElement();
        }
        if (name.startsWith(QLatin1String("feedback")) || name == QLatin1String("rubricBlock") ||
            name == QLatin1String("templateBlock") || name == QLatin1String("templateInline"))
            return FIn.skipElement();
        html += QLatin1Char('<') + name;
        for (const auto& attribute : FIn.reader().attributes()) {
            // name() is the local name, so an attribute such as xml:lang would lose its prefix and
            // become a different one.
            if (!attribute.namespaceUri().isEmpty()) continue;
            QString value = attribute.value().toString();
            if (name == QLatin1String("img") && attribute.name() == QLatin1String("src")) value = image(value);
            html += QStringLiteral(" %1=\"%2\"").arg(attribute.name(), value.toHtmlEscaped());
        }
        html += QLatin1Char('>');
    }

    // Returns the source unchanged if it contains a colon, as "https:" and "data:" do, if the
    // image is not found, or if its suffix is not a known image type.
    QString image(const QString& src) {
        if (src.contains(QLatin1Char(':'))) return src;
        const auto bytes = FImages(src);
        if (!bytes) return src;
        const QString uri = imageUri(src, *bytes);
        return uri.isEmpty() ? src : uri;
    }

    // Reads the interaction. The prompt goes into the page at the place where the interaction
    // stands, while the choices are kept apart in FChoices and leave no trace in the page.
    void choices(QString& html) {
        ++FInteractions;
        FResponseId = FIn.reader().attributes().value(QLatin1String("responseIdentifier")).toString();
        // If the declaration has not been read yet, FRight stays empty here and response fills it
        // later by way of FResponseId.
        if (FResponses.contains(FResponseId)) FRight = FResponses.value(FResponseId);
        const int depth = FIn.depth();
        while (FIn.nextChild(depth)) {
            const auto name = FIn.reader().name();
            if (name == QLatin1String("prompt")) {
                html += QStringLiteral("<div>");
                copy(FIn.depth(), html);
                html += QStringLiteral("</div>");
            } else if (name == QLatin1String("simpleChoice")) {
                Choice choice{FIn.reader().attributes().value(QLatin1String("identifier")).toString(), {}};
                copy(FIn.depth(), choice.html);
                FChoices.push_back(std::move(choice));
            } else {
                FIn.skipElement();
            }
        }
    }

    XmlInput& FIn;
    const ImageSource& FImages;
    TaskRecord FTask;
    QString FPage;
    QString FOther;
    // Empty until an interaction has been read; response relies on that to tell whether it already
    // knows which declaration is wanted.
    QString FResponseId;
    QHash<QString, QSet<QString>> FResponses;
    QSet<QString> FRight;
    std::vector<Choice> FChoices;
    int FInteractions = 0;
};

// The first element of the document, which must be `root`.
void openRoot(XmlInput& in, QLatin1String root, const QString& what) {
    for (;;) {
        const auto token = in.next();
        if (token == QXmlStreamReader::EndDocument) in.fail(QStringLiteral("no <%1> element").arg(root));
        // Stops on the start tag itself, so the caller can still read the root's attributes.
        if (token == QXmlStreamReader::StartElement) break;
    }
    if (in.reader().name() != root)
        in.fail(QStringLiteral("the document is <%1>, not %2").arg(in.reader().name(), what));
}

}  // namespace

void readQtiItem(QIODevice& device, const QString& file, const ImageSource& images, interchange::RecordSink& sink) {
    XmlInput in(device, file);
    openRoot(in, QLatin1String("assessmentItem"), QStringLiteral("a QTI <assessmentItem>"));
    ItemReader(in, images).read(sink);
    // The task has already gone to the sink; this takes the parser through whatever follows the
    // item, up to the end of the document.
    while (in.next() != QXmlStreamReader::EndDocument) {
    }
}

void readQtiPackage(const QString& path, interchange::RecordSink& sink) {
    ZipReader zip(path);
    const auto manifest = zip.read(QStringLiteral("imsmanifest.xml"));
    if (!manifest) throw FormatError(path, 0, QStringLiteral("no imsmanifest.xml: not a content package"));
    QStringList items;
    {
        QBuffer buffer;
        buffer.setData(*manifest);
        buffer.open(QIODevice::ReadOnly);
        XmlInput in(buffer, path + QStringLiteral("/imsmanifest.xml"));
        openRoot(in, QLatin1String("manifest"), QStringLiteral("a content package's <manifest>"));
        for (;;) {
            const auto token = in.next();
            if (token == QXmlStreamReader::EndDocument) break;
            // Every start tag is looked at, whatever its depth, so resources are found without
            // following the manifest's structure.
            if (token != QXmlStreamReader::StartElement || in.reader().name() != QLatin1String("resource")) continue;
            const auto attributes = in.reader().attributes();
            // A prefix test, so the types of later 2.x versions match too. Resources of other
            // types are passed over.
            if (!attributes.value(QLatin1String("type")).startsWith(QLatin1String("imsqti_item_xmlv2p"))) continue;
            const QString href = attributes.value(QLatin1String("href")).toString();
            const auto name = packageName(href);
            if (!name) in.fail(QStringLiteral("the item \"%1\" would lie outside the package").arg(href));
            items << *name;
        }
    }
    // Items are read in the manifest's order, and tasks reach the sink in that order.
    for (const QString& item : items) {
        const auto bytes = zip.read(item);
        if (!bytes)
            throw FormatError(path, 0, QStringLiteral("the manifest names \"%1\", which the package lacks").arg(item));
        QBuffer buffer;
        buffer.setData(*bytes);
        buffer.open(QIODevice::ReadOnly);
        // Image paths are relative to the item: "items/a/q1.xml" gives the folder "items/a/", and
        // "q1.xml" gives an empty one.
        const QString folder =
            item.contains(QLatin1Char('/')) ? item.section(QLatin1Char('/'), 0, -2) + QLatin1Char('/') : QString();
        const ImageSource images = [&](const QString& src) -> std::optional<QByteArray> {
            // Sources are URLs and zip entries are plain names, so "my%20map.png" has to be
            // decoded before it is looked up.
            const auto name = packageName(folder + QUrl::fromPercentEncoding(src.toUtf8()));
            if (!name)
                throw FormatError(path + QLatin1Char('/') + item, 0,
                                  QStringLiteral("the image \"%1\" would lie outside the package").arg(src));
            return zip.read(*name);
        };
        readQtiItem(buffer, path + QLatin1Char('/') + item, images, sink);
    }
}

}  // namespace qel::formats
