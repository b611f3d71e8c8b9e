// Hostile files are refused with a clear error: declared entities (expansion or
// reaching outside), texts too large to hold, zips that unpack too far or whose
// entries climb out of the package, malformed XML.

#include "FormatsTestSupport.h"
#include "formats/Formats.h"
#include "formats/ZipArchive.h"

#include <QFile>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace qel;
using namespace qel::formats;
using namespace qeltest;
using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

namespace {

// One row of the XML table: bytes are written to a file and read as format, and the FormatError
// thrown must contain error. As error is matched as a substring, a row can pin a whole sentence or
// just the place, such as "file.xml:2:". The name only labels a failure.
struct HostileXml {
    const char* name;
    Format format;
    QByteArray bytes;
    const char* error;
};

TEST(HostileInput, XmlIsRefusedWithWhatIsWrongAndWhere) {
    const QByteArray laughs =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE quiz [<!ENTITY a \"aaaaaaaaaa\">"
        "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\">]>"
        "<quiz><question type=\"multichoice\"><name><text>&c;</text></name></question></quiz>";
    const QByteArray external =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE assessmentItem [<!ENTITY x SYSTEM "
        "\"file:///etc/passwd\">]><assessmentItem title=\"&x;\"/>";
    const HostileXml cases[] = {
        {"entity expansion", Format::Moodle, laughs, "file.xml:2: a document type declaration (DTD) is refused"},
        {"external entity", Format::QtiItem, external, "file.xml:2: a document type declaration (DTD) is refused"},
        {"undeclared entity", Format::Moodle, "<quiz>\n<question>&nope;</question></quiz>", "file.xml:2:"},
        {"unclosed", Format::Moodle, "<quiz>\n<question type=\"multichoice\">\n", "the file ends inside"},
        {"mismatched", Format::QtiItem, "<assessmentItem>\n<itemBody></p></assessmentItem>", "file.xml:2:"},
        {"another document", Format::Moodle, "<html/>", "the document is <html>, not Moodle XML's <quiz>"},
        {"not a grade", Format::Moodle,
         "<quiz><question type=\"truefalse\">\n<defaultgrade>lots</defaultgrade></question></quiz>",
         "file.xml:2: <defaultgrade> is not a number"},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        // Each case gets a directory of its own, so all can use the name file.xml that the
        // expected messages contain.
        const QString path = writtenFile(dir.path(), "file.xml", c.bytes);
        // The matcher calls the lambda itself; calling readFile directly would let the exception
        // escape before it could be matched. A different exception type fails too, and the
        // remaining cases still run.
        EXPECT_THAT([&] { readFile(c.format, path); }, ThrowsMessage<FormatError>(HasSubstr(c.error))) << c.name;
    }
}

TEST(HostileInput, A100MegabyteTextIsRefusedWithoutBeingHeld) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("huge.xml"));
    {
        // The inner block closes the file, and so flushes it, before readFile opens it by path.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<quiz><question type=\"multichoice\"><name><text>");
        const QByteArray megabyte(1024 * 1024, 'a');
        for (int i = 0; i < 100; ++i) file.write(megabyte);
        file.write("</text></name></question></quiz>");
    }
    EXPECT_THAT([&] { readFile(Format::Moodle, path); },
                ThrowsMessage<FormatError>(HasSubstr("huge.xml:1: a text or tag of more than 32 MB")));

    const QString gift = dir.filePath(QStringLiteral("huge.gift"));
    {
        QFile file(gift);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const QByteArray line = QByteArray(1024 * 1024, 'a') + '\n';
        for (int i = 0; i < 40; ++i) file.write(line);
    }
    EXPECT_THAT([&] { readFile(Format::Gift, gift); },
                ThrowsMessage<FormatError>(HasSubstr("huge.gift:1: a question of more than 32 MB")));
}

// The href goes in unescaped, so it must not contain quotes, ampersands or angle brackets.
QByteArray manifestNaming(const char* href) {
    return QByteArray(
               "<manifest identifier=\"m\"><resources><resource identifier=\"r\" type=\"imsqti_item_xmlv2p1\" "
               "href=\"") +
           href + "\"/></resources></manifest>";
}

TEST(HostileInput, PackagesThatClimbOutOrUnpackTooFarAreRefused) {
    QTemporaryDir dir;
    // Builds a zip in the shared directory and returns its path. Names must differ between cases,
    // since all packages exist before the first is read, and close comes first so that the archive
    // on disk is complete.
    const auto package = [&](const char* name, std::initializer_list<std::pair<const char*, QByteArray>> entries) {
        const QString path = dir.filePath(QLatin1String(name));
        ZipWriter zip(path);
        for (const auto& [entry, bytes] : entries) zip.add(QLatin1String(entry), bytes);
        zip.close();
        return path;
    };
    // Inside items/a.xml the first ".." reaches the package root and the second leaves it.
    const QByteArray item =
        "<assessmentItem identifier=\"i\" title=\"t\"><itemBody><p><img src=\"../../etc/x.png\"/>"
        "</p></itemBody></assessmentItem>";
    // One byte over the limit for an entry; a run of spaces packs very small.
    const QByteArray bomb(ZipReader::EntryLimit + 1, ' ');
    const struct {
        QString path;
        const char* error;
    } cases[] = {
        {package("entry.zip", {{"imsmanifest.xml", manifestNaming("a.xml")}, {"../evil.xml", "x"}}),
         "the entry \"../evil.xml\" would lie outside the package"},
        {package("href.zip", {{"imsmanifest.xml", manifestNaming("../../a.xml")}}),
         "the item \"../../a.xml\" would lie outside the package"},
        {package("image.zip", {{"imsmanifest.xml", manifestNaming("items/a.xml")}, {"items/a.xml", item}}),
         "the image \"../../etc/x.png\" would lie outside the package"},
        {package("bomb.zip", {{"imsmanifest.xml", manifestNaming("a.xml")}, {"a.xml", bomb}}),
         "the entry \"a.xml\" unpacks to more than 64 MB"},
        {package("missing.zip", {{"imsmanifest.xml", manifestNaming("a.xml")}}),
         "the manifest names \"a.xml\", which the package lacks"},
        {package("bare.zip", {{"a.xml", item}}), "no imsmanifest.xml"},
        {writtenFile(dir.path(), "notzip.zip", "PK\x03\x04 but no more"), "not a readable zip package"},
    };
    for (const auto& c : cases)
        EXPECT_THAT([&] { readFile(Format::QtiPackage, c.path); }, ThrowsMessage<FormatError>(HasSubstr(c.error)))
            << c.path.toStdString();
    // Index 3 is bomb.zip, so keep it in step with the table's order. The check shows that a small
    // archive can hold the oversized entry.
    EXPECT_LT(QFileInfo(cases[3].path).size(), 1024 * 1024);
}

TEST(HostileInput, PackageNamesStayInside) {
    // "items" is cancelled by the "..", and the "." is dropped.
    EXPECT_EQ(packageName(QStringLiteral("items/../images/./a.png")), QStringLiteral("images/a.png"));
    // In "a/../../b" the first ".." only undoes "a"; the second climbs above the root. Absolute
    // paths, drive letters, backslashes and the empty name give no name either.
    for (const char* name : {"../a", "a/../../b", "/etc/passwd", "C:/x", "a\\..\\b", ""})
        EXPECT_EQ(packageName(QLatin1String(name)), std::nullopt) << name;
}

}  // namespace
