#pragma once
// An XML file read a token at a time with memory bounded: the reader is fed in
// chunks, and a token that grows past a limit (100 MB of text in one node) is
// refused rather than held. A document type declaration is refused outright, so
// that no entity is declared: neither expansion nor an external one can happen.

#include <QFile>
#include <QString>
#include <QXmlStreamReader>

namespace qel::formats {

class XmlInput {
public:
    // Bytes one token (a text, a tag) may take.
    static constexpr qint64 TokenLimit = 32 * 1024 * 1024;

    XmlInput(QIODevice& device, const QString& file);

    // The next token, or EndDocument; throws FormatError on malformed XML.
    QXmlStreamReader::TokenType next();
    QXmlStreamReader& reader() { return FReader; }
    qint64 line() const { return FReader.lineNumber(); }
    const QString& file() const { return FFile; }
    [[noreturn]] void fail(const QString& problem) const;

    // The text inside the current element, up to its end tag; an element inside
    // it is an error.
    QString readText();
    // The current element skipped whole.
    void skipElement();
    // Moves to the next start tag inside the element whose depth is `depth`
    // (the depth of its children is depth + 1); false at its end tag.
    bool nextChild(int depth);
    int depth() const { return FDepth; }

private:
    QIODevice& FDevice;
    QString FFile;
    QXmlStreamReader FReader;
    qint64 FPending = 0;
    int FDepth = 0;
};

}  // namespace qel::formats
