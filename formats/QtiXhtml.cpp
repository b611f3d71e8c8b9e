/*
 * Rewrites loose HTML as the well-formed, stricter markup QTI accepts, into an XML writer the
 * caller has already opened. writeQtiFlow parses the text with libxml2's forgiving HTML parser,
 * and Writer then walks the tree, where the rule table decides whether an element is written,
 * dropped or replaced by its children. The inlineOnly flag passes down the recursion, so that
 * blocks inside inline content lose their tags but keep their text. Lists and tables take a path
 * of their own, which accepts only fitting children and supplies missing parts. Every element
 * opened is closed in the same method, so the caller's nesting stays as it was.
 */
#include "formats/QtiXhtml.h"

#include "formats/PageText.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <QByteArray>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

namespace qel::formats {

namespace {

// Void elements are written without content, Dropped ones vanish together with their content, and
// ListLike ones take only certain child elements, through listLike.
enum class Kind { Block, Inline, Void, ListLike, Dropped, Unwrapped };

struct ElementRule {
    const char* name;
    Kind kind;
    // Looked at only where the children are written by Writer::children, so it has no effect for
    // ListLike, Void and Dropped.
    bool inlineContent;  // takes only inline content
};

// Names are compared exactly and must be in lower case, as the HTML parser delivers them. An
// element missing here, such as body or font, loses its tags and keeps its content.
const ElementRule Rules[] = {
    {"p", Kind::Block, true},           {"div", Kind::Block, false},        {"h1", Kind::Block, true},
    {"h2", Kind::Block, true},          {"h3", Kind::Block, true},          {"h4", Kind::Block, true},
    {"h5", Kind::Block, true},          {"h6", Kind::Block, true},          {"pre", Kind::Block, true},
    {"address", Kind::Block, true},     {"hr", Kind::Void, false},          {"ul", Kind::ListLike, false},
    {"ol", Kind::ListLike, false},      {"li", Kind::Block, false},         {"dl", Kind::ListLike, false},
    {"dt", Kind::Block, true},          {"dd", Kind::Block, false},         {"table", Kind::ListLike, false},
    {"tbody", Kind::ListLike, false},   {"thead", Kind::ListLike, false},   {"tfoot", Kind::ListLike, false},
    {"tr", Kind::ListLike, false},      {"td", Kind::Block, false},         {"th", Kind::Block, false},
    {"caption", Kind::Block, true},     {"a", Kind::Inline, true},          {"abbr", Kind::Inline, true},
    {"acronym", Kind::Inline, true},    {"b", Kind::Inline, true},          {"big", Kind::Inline, true},
    {"cite", Kind::Inline, true},       {"code", Kind::Inline, true},       {"dfn", Kind::Inline, true},
    {"em", Kind::Inline, true},         {"i", Kind::Inline, true},          {"kbd", Kind::Inline, true},
    {"q", Kind::Inline, true},          {"samp", Kind::Inline, true},       {"small", Kind::Inline, true},
    {"span", Kind::Inline, true},       {"strong", Kind::Inline, true},     {"sub", Kind::Inline, true},
    {"sup", Kind::Inline, true},        {"tt", Kind::Inline, true},         {"var", Kind::Inline, true},
    {"br", Kind::Void, false},          {"img", Kind::Void, false},         {"head", Kind::Dropped, false},
    {"script", Kind::Dropped, false},   {"style", Kind::Dropped, false},    {"title", Kind::Dropped, false},
    {"noscript", Kind::Dropped, false}, {"template", Kind::Dropped, false}, {"object", Kind::Dropped, false},
    {"iframe", Kind::Dropped, false},
};

const ElementRule* ruleFor(const char* name) {
    for (const auto& rule : Rules)
        if (std::strcmp(rule.name, name) == 0) return &rule;
    return nullptr;
}

// The elements of a list-like parent, and what wraps a stray child in it.
bool childFits(const char* parent, const char* child) {
    const auto is = [&](const char* a, const char* b) { return std::strcmp(a, b) == 0; };
    if (is(parent, "ul") || is(parent, "ol")) return is(child, "li");
    if (is(parent, "dl")) return is(child, "dt") || is(child, "dd");
    // A row does not count as fitting in a table; listLike deals with rows first and wraps them in
    // a tbody.
    if (is(parent, "table"))
        return is(child, "caption") || is(child, "thead") || is(child, "tfoot") || is(child, "tbody");
    if (is(parent, "tbody") || is(parent, "thead") || is(parent, "tfoot")) return is(child, "tr");
    if (is(parent, "tr")) return is(child, "td") || is(child, "th");
    return false;
}

QString text(const xmlChar* value) {
    return value ? QString::fromUtf8(reinterpret_cast<const char*>(value)) : QString();
}

// True for "120" and "50%"; false for "120px", "1.5", "%" and empty text.
bool isLength(const QString& value) {
    QString number = value.trimmed();
    if (number.endsWith(QLatin1Char('%'))) number.chop(1);
    return !number.isEmpty() && std::all_of(number.begin(), number.end(), [](QChar c) { return c.isDigit(); });
}

class Writer {
public:
    explicit Writer(QXmlStreamWriter& xml) : FXml(xml) {}

    void children(xmlNode* node, bool inlineOnly) {
        for (xmlNode* child = node->children; child; child = child->next) write(child, inlineOnly);
    }

private:
    // Writes one node. The order of the tests matters: unknown and dropped elements go first, so
    // that the later steps have a rule to work with, and blocks are unwrapped before anything is
    // started in the output.
    void write(xmlNode* node, bool inlineOnly) {
        if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
            FXml.writeCharacters(xmlSafe(text(node->content)));
            return;
        }
        // Comments and processing instructions end here and do not reach the output.
        if (node->type != XML_ELEMENT_NODE) return;
        const char* name = reinterpret_cast<const char*>(node->name);
        const ElementRule* rule = ruleFor(name);
        if (!rule) return children(node, inlineOnly);
        if (rule->kind == Kind::Dropped) return;
        // hr is listed as Void for its lack of content, yet it is a block, so it is added by name.
        const bool isBlock = rule->kind == Kind::Block || rule->kind == Kind::ListLike || std::strcmp(name, "hr") == 0;
        // <span><div>text</div></span> comes out as <span>text</span>. The flag stays true further
        // down, so blocks nested deeper are unwrapped too.
        if (inlineOnly && isBlock) return children(node, true);
        if (std::strcmp(name, "li") == 0 || std::strcmp(name, "td") == 0 || std::strcmp(name, "th") == 0 ||
            std::strcmp(name, "dt") == 0 || std::strcmp(name, "dd") == 0 || std::strcmp(name, "caption") == 0) {
            // Only inside their list or table (written there by listLike).
            return children(node, inlineOnly);
        }
        if (std::strcmp(name, "img") == 0) return image(node);
        // A link without a usable target keeps its text only. attributes relies on this test when
        // it reads the target again.
        if (std::strcmp(name, "a") == 0 && !linkTarget(node)) return children(node, true);
        FXml.writeStartElement(QString::fromLatin1(name));
        attributes(node, name);
        if (rule->kind == Kind::ListLike)
            listLike(node, name);
        else if (rule->kind != Kind::Void)
            children(node, rule->inlineContent);
        FXml.writeEndElement();
    }

    void image(xmlNode* node) {
        const QString src = xmlSafe(property(node, "src").trimmed());
        // Without a source there is nothing to show, so the whole image is left out.
        if (src.isEmpty()) return;
        FXml.writeStartElement(QStringLiteral("img"));
        FXml.writeAttribute(QStringLiteral("src"), src);
        // Written even if the page has none, as an empty text, because QTI requires alt on an
        // image.
        FXml.writeAttribute(QStringLiteral("alt"), xmlSafe(property(node, "alt")));
        for (const char* size : {"width", "height"}) {
            const QString value = property(node, size);
            if (isLength(value)) FXml.writeAttribute(QString::fromLatin1(size), value.trimmed());
        }
        FXml.writeEndElement();
    }

    // A link's target when it is one a QTI link may hold (a URI: no spaces).
    std::optional<QString> linkTarget(xmlNode* node) {
        const QString href = xmlSafe(property(node, "href").trimmed());
        // Spaces at the ends have been trimmed already; one in the middle, as in "my page.html",
        // rules the target out.
        if (href.isEmpty() || href.contains(QLatin1Char(' '))) return std::nullopt;
        return href;
    }

    QString property(xmlNode* node, const char* name) {
        xmlChar* value = xmlGetProp(node, BAD_CAST name);
        const QString result = text(value);
        // xmlGetProp returns a copy that the caller must free; text has made its own QString from
        // it by now. A missing attribute gives null and so an empty result.
        xmlFree(value);
        return result;
    }

    void attributes(xmlNode* node, const char* name) {
        // The dereference holds because write lets no link through without a target, and
        // writeFitting is not called for links.
        if (std::strcmp(name, "a") == 0) FXml.writeAttribute(QStringLiteral("href"), *linkTarget(node));
        if (std::strcmp(name, "td") == 0 || std::strcmp(name, "th") == 0)
            for (const char* span : {"colspan", "rowspan"}) {
                const QString value = property(node, span).trimmed();
                // isLength accepts percentages, but a span is a plain count, so "50%" is refused
                // here.
                if (isLength(value) && !value.endsWith(QLatin1Char('%')))
                    FXml.writeAttribute(QString::fromLatin1(span), value);
            }
    }

    // A list or table part: its fitting children written, the rest (a row
    // straight in a table, text between items) put in what they need or dropped.
    void listLike(xmlNode* node, const char* name) {
        const bool table = std::strcmp(name, "table") == 0;
        // True while a tbody opened here for stray rows is still open. Rows that follow one
        // another share it: two rows straight in a table give one tbody with two rows.
        bool rowsOpen = false;
        bool any = false;
        for (xmlNode* child = node->children; child; child = child->next) {
            // Text between the parts, including plain line breaks, is left out, since a list or
            // table may not hold it directly.
            if (child->type != XML_ELEMENT_NODE) continue;
            const char* childName = reinterpret_cast<const char*>(child->name);
            if (table && std::strcmp(childName, "tr") == 0) {
                if (!rowsOpen) {
                    FXml.writeStartElement(QStringLiteral("tbody"));
                    rowsOpen = true;
                }
                writeFitting(child, childName);
                any = true;
                continue;
            }
            // Any other element ends the run of rows, even one that is then dropped; a later row
            // opens a new tbody.
            if (rowsOpen) {
                FXml.writeEndElement();
                rowsOpen = false;
            }
            if (childFits(name, childName)) {
                writeFitting(child, childName);
                // Set only when something was written, so a list holding nothing but unfitting
                // children still gets an empty part.
                any = true;
            }
        }
        if (rowsOpen) FXml.writeEndElement();
        if (!any) emptyPart(name);
    }

    // Writes a child that listLike has accepted. It does not go through write, which would unwrap
    // li, td and the like. The rule is used without a null test: tr and every name childFits
    // accepts are in Rules, so a name added there needs a rule as well.
    void writeFitting(xmlNode* node, const char* name) {
        const ElementRule* rule = ruleFor(name);
        FXml.writeStartElement(QString::fromLatin1(name));
        attributes(node, name);
        if (rule->kind == Kind::ListLike)
            listLike(node, name);
        else
            children(node, rule->inlineContent);
        FXml.writeEndElement();
    }

    // A list or table needs one part at least.
    void emptyPart(const char* name) {
        const auto is = [&](const char* a) { return std::strcmp(name, a) == 0; };
        if (is("ul") || is("ol"))
            FXml.writeEmptyElement(QStringLiteral("li"));
        else if (is("dl"))
            FXml.writeEmptyElement(QStringLiteral("dd"));
        else if (is("table")) {
            // The gap is filled down to a cell, because a tbody needs a row and a row needs a
            // cell.
            FXml.writeStartElement(QStringLiteral("tbody"));
            FXml.writeStartElement(QStringLiteral("tr"));
            FXml.writeEmptyElement(QStringLiteral("td"));
            FXml.writeEndElement();
            FXml.writeEndElement();
        } else if (is("tbody") || is("thead") || is("tfoot")) {
            FXml.writeStartElement(QStringLiteral("tr"));
            FXml.writeEmptyElement(QStringLiteral("td"));
            FXml.writeEndElement();
        } else if (is("tr")) {
            FXml.writeEmptyElement(QStringLiteral("td"));
        }
    }

    QXmlStreamWriter& FXml;
};

}  // namespace

void writeQtiFlow(QXmlStreamWriter& xml, const QString& html) {
    const QByteArray bytes = html.toUtf8();
    // The deleter frees the tree on every way out, including an exception while writing.
    const std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> document(
        htmlReadMemory(bytes.constData(), int(bytes.size()), nullptr, "UTF-8",
                       HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET),
        &xmlFreeDoc);
    if (!document) return;
    xmlNode* root = xmlDocGetRootElement(document.get());
    // Starts from the document node, so the root element passes through write as well: html and
    // body are unwrapped and head is dropped.
    if (root) Writer(xml).children(root->parent ? root->parent : root, false);
}

}  // namespace qel::formats
