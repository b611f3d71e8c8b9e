/*
 * Feeds a pull parser from a device in 64 KB chunks and hands out finished tokens; failures are
 * thrown as FormatError with the file and the line reached. next() alone reads the device and
 * keeps the element depth, and readText(), skipElement() and nextChild() are loops over it.
 * Advancing reader() directly would leave that depth wrong, and the loops would then stop at the
 * wrong end tag.
 */
#include "formats/XmlInput.h"

#include "formats/Formats.h"

namespace qel::formats {

namespace {
constexpr qint64 ChunkSize = 64 * 1024;
}

XmlInput::XmlInput(QIODevice& device, const QString& file) : FDevice(device), FFile(file) {
    FReader.setNamespaceProcessing(true);
}

void XmlInput::fail(const QString& problem) const {
    throw FormatError(FFile, FReader.lineNumber(), problem);
}

QXmlStreamReader::TokenType XmlInput::next() {
    for (;;) {
        const auto token = FReader.readNext();
        if (token == QXmlStreamReader::DTD)
            fail(
                QStringLiteral("a document type declaration (DTD) is refused: its entities could expand or "
                               "reach outside the file"));
        if (token == QXmlStreamReader::EntityReference)
            fail(QStringLiteral("an entity that is not declared: &%1;").arg(FReader.name()));
        if (token != QXmlStreamReader::Invalid) {
            // FPending counts the bytes fed since the last finished token, so a long file of small
            // tokens never nears the limit while one endless text does.
            FPending = 0;
            if (token == QXmlStreamReader::StartElement)
                ++FDepth;
            else if (token == QXmlStreamReader::EndElement)
                --FDepth;
            return token;
        }
        // Running out of data is the one error the parser recovers from: after addData() the next
        // readNext() resumes where it stopped.
        if (FReader.error() != QXmlStreamReader::PrematureEndOfDocumentError) fail(FReader.errorString());
        if (FPending > TokenLimit)
            fail(QStringLiteral("a text or tag of more than %1 MB").arg(TokenLimit / (1024 * 1024)));
        const QByteArray chunk = FDevice.read(ChunkSize);
        if (chunk.isEmpty()) {
            if (FDevice.atEnd()) fail(QStringLiteral("the file ends inside the document"));
            fail(QStringLiteral("cannot read: %1").arg(FDevice.errorString()));
        }
        FPending += chunk.size();
        FReader.addData(chunk);
    }
}

QString XmlInput::readText() {
    QString text;
    for (;;) {
        const auto token = next();
        if (token == QXmlStreamReader::Characters)
            text += FReader.text();
        else if (token == QXmlStreamReader::EndElement)
            return text;
        else if (token == QXmlStreamReader::StartElement)
            fail(QStringLiteral("element <%1> where only text may stand").arg(FReader.name()));
        if (text.size() > TokenLimit) fail(QStringLiteral("a text of more than %1 MB").arg(TokenLimit / (1024 * 1024)));
    }
}

// Call it on the element's start tag, which FDepth already counts. From depth 3 a child goes to 4
// and back to 3; the element's own end tag gives 2 and ends the loop.
void XmlInput::skipElement() {
    const int depth = FDepth;
    while (FDepth >= depth)
        if (next() == QXmlStreamReader::EndDocument) fail(QStringLiteral("the file ends inside an element"));
}

bool XmlInput::nextChild(int depth) {
    for (;;) {
        // The parent's end tag may already be consumed; reading on would run into what follows the
        // parent.
        if (FDepth < depth) return false;
        const auto token = next();
        if (token == QXmlStreamReader::EndDocument) fail(QStringLiteral("the file ends inside an element"));
        if (token == QXmlStreamReader::StartElement && FDepth == depth + 1) return true;
        // A start tag deeper than depth + 1 lies in a child the caller left partly read.
        if (token == QXmlStreamReader::StartElement) skipElement();
        if (token == QXmlStreamReader::EndElement && FDepth < depth) return false;
    }
}

}  // namespace qel::formats
