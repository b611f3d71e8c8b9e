// The foreign formats: what a bank's records become and come back as, the
// hand-made fixtures of each format, exported QTI against the QTI 2.1 schemas.

#include "formats/Formats.h"
#include "FormatsTestSupport.h"
#include "formats/ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace qel;
using namespace qel::formats;
using namespace qel::interchange;
using namespace qeltest;
using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

namespace {

// The two leading fields stay empty, so a test's answer consists of its mark and its page. The
// page ends at the literal's first zero byte.
AnswerRecord answer(bool isRight, const char* page) {
    return AnswerRecord{{}, {}, isRight, QByteArray(page)};
}

// Three tasks for different risks: one with an id, a score, an image and two right answers, one
// with a single right answer, and one with neither id nor answers. The answerless task has to stay
// last: a format that drops it then leaves the others at their old indexes, which the round trip
// relies on when it compares by position.
std::vector<TaskRecord> sampleTasks() {
    std::vector<TaskRecord> tasks(3);
    tasks[0].id = 7;
    // Full of characters that mean something to a format: braces, tilde, equals sign, hash and
    // backslash in GIFT, ampersand and angle brackets in XML. A writer that forgets to escape one
    // of them changes the caption on the way back.
    tasks[0].caption = QStringLiteral("Colours: {a} ~b =c #d \"q\" & <x> \\ end");
    tasks[0].score = 3;
    tasks[0].page = QByteArray(
        "<p>W\xC3\xA4hle <b>zwei</b> &amp; mehr<br>\nZeile 2 "
        "<img src=\"data:image/png;base64,iVBORw0KGgo=\" alt=\"dot\"></p>");
    tasks[0].answers = {answer(true, "<i>rot</i>"), answer(false, "gr\xC3\xBCn"), answer(true, "blau = blue")};
    tasks[1].id = 8;
    tasks[1].caption = QStringLiteral("Sky");
    tasks[1].page = "<p>The sky is blue.</p>";
    tasks[1].answers = {answer(true, "true"), answer(false, "false")};
    tasks[2].caption = QStringLiteral("Only text");
    tasks[2].page = "<p>No answers here</p>";
    return tasks;
}

// A page's text as a reader sees it: tags dropped, spaces folded.
QString textOf(const QByteArray& page) {
    // Tags are replaced by nothing, so words stay apart only where the page has white space
    // between them; in the first sample the newline after the br does this for "mehr" and "Zeile".
    // Entities are not decoded, so both sides must still spell the ampersand the same way.
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    return QString::fromUtf8(page).remove(tags).simplified();
}

// What one format is expected to preserve. The flags choose which comparisons the round trip
// makes, so a format that loses something by design is still held to the rest.
struct RoundTrip {
    const char* name;
    Format format;
    const char* file;
    bool keepsIdsAndScores;
    bool keepsPageBytes;  // else the text and the images
    // When false, the task has to be reported as skipped as well as left out.
    bool keepsTaskWithoutAnswers;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RoundTrip. Without it a failure would show the parameter as raw bytes.
void PrintTo(const RoundTrip& trip, std::ostream* out) {
    *out << trip.name;
}

class FormatRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

// Writes the samples to a file, reads them back and compares by position. Captions, the number of
// answers, their order and their marks must survive in each format; ids, scores and exact page
// bytes are compared where the parameter promises them.
TEST_P(FormatRoundTrip, KeepsEveryTaskItsTextChoicesAndWhichAreRight) {
    const RoundTrip& trip = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QLatin1String(trip.file));
    const auto tasks = sampleTasks();
    writeFile(trip.format, path, tasks);
    const CollectingSink back = readFile(trip.format, path);

    // For GIFT this is 3 - 1 = 2 tasks read and one skip; for the other two it is 3 tasks and no
    // skip. The count is asserted because the loop indexes the tasks read.
    const size_t kept = trip.keepsTaskWithoutAnswers ? tasks.size() : tasks.size() - 1;
    ASSERT_EQ(back.tasks.size(), kept);
    EXPECT_EQ(back.skips.size(), tasks.size() - kept);
    for (size_t i = 0; i < kept; ++i) {
        SCOPED_TRACE(i);
        const TaskRecord& written = tasks[i];
        const TaskRecord& read = back.tasks[i];
        EXPECT_EQ(read.caption, written.caption);
        if (trip.keepsIdsAndScores) {
            EXPECT_EQ(read.id, written.id);
            EXPECT_EQ(read.score, written.score);
        }
        if (trip.keepsPageBytes) {
            EXPECT_EQ(read.page, written.page);
        } else {
            // A format that rewrites the markup is held to the visible text. The image is compared
            // by its presence on both sides, so a page without one must not gain it either.
            EXPECT_EQ(textOf(read.page), textOf(written.page));
            EXPECT_EQ(read.page.contains("data:image/png;base64,iVBORw0KGgo="),
                      written.page.contains("data:image/png;base64,iVBORw0KGgo="));
        }
        ASSERT_EQ(read.answers.size(), written.answers.size());
        for (size_t a = 0; a < written.answers.size(); ++a) {
            EXPECT_EQ(read.answers[a].isRight, written.answers[a].isRight) << a;
            if (trip.keepsPageBytes)
                EXPECT_EQ(read.answers[a].page, written.answers[a].page) << a;
            else
                EXPECT_EQ(textOf(read.answers[a].page), textOf(written.answers[a].page)) << a;
        }
    }
}

// The name becomes the last part of the test's name, so it must be unique and made of letters,
// digits or underscores. Moodle is expected to keep everything, the QTI package may rewrite the
// markup, and GIFT loses ids, scores and the task without answers.
INSTANTIATE_TEST_SUITE_P(Formats, FormatRoundTrip,
                         ::testing::Values(RoundTrip{"Moodle", Format::Moodle, "bank.xml", true, true, true},
                                           RoundTrip{"QtiPackage", Format::QtiPackage, "bank.zip", true, false, true},
                                           RoundTrip{"Gift", Format::Gift, "bank.gift", false, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Leaving the inner scope destroys the writer without finish(), as an exception half-way through
// an export would. What was written so far must then be gone. A single task is written because a
// QTI item holds no more than one.
TEST(Formats, AnExportStoppedBeforeItsEndLeavesNoFile) {
    QTemporaryDir dir;
    for (const Format format : {Format::Moodle, Format::QtiPackage, Format::Gift, Format::QtiItem}) {
        const QString path = dir.filePath(QStringLiteral("out"));
        {
            const auto writer = writeFormat(format, path);
            writer->task(std::move(sampleTasks()[1]));
        }
        EXPECT_FALSE(QFile::exists(path)) << int(format);
    }
}

// Moodle and QTI items share the suffix xml, so just their content tells them apart, and the
// package is named .bin so that its suffix gives no hint. A file that does not exist, with a
// suffix of no known format, gives no format rather than an exception.
TEST(Formats, KnownByContentThenByNameAndByTheirNames) {
    EXPECT_EQ(detectFormat(fixture("moodle-mixed.xml")), Format::Moodle);
    EXPECT_EQ(detectFormat(fixture("qti-choice.xml")), Format::QtiItem);
    EXPECT_EQ(detectFormat(fixture("gift-mixed.gift")), Format::Gift);
    QTemporaryDir dir;
    const QString package = dir.filePath(QStringLiteral("package.bin"));
    writeFile(Format::QtiPackage, package, sampleTasks());
    EXPECT_EQ(detectFormat(package), Format::QtiPackage);
    EXPECT_EQ(detectFormat(dir.filePath(QStringLiteral("missing.txt"))), std::nullopt);

    EXPECT_EQ(formatNamed(QStringLiteral("moodle")), Format::Moodle);
    // The short name stands for the package, not for the single item.
    EXPECT_EQ(formatNamed(QStringLiteral("qti")), Format::QtiPackage);
    EXPECT_EQ(formatNamed(QStringLiteral("gift")), Format::Gift);
    EXPECT_EQ(formatNamed(QStringLiteral("csv")), std::nullopt);
}

TEST(MoodleXml, KeepsChoiceQuestionsWithTheirImagesAndNamesTheOthers) {
    const CollectingSink read = readFile(Format::Moodle, fixture("moodle-mixed.xml"));
    ASSERT_EQ(read.tasks.size(), 2u);
    const TaskRecord& colours = read.tasks[0];
    EXPECT_EQ(colours.caption, QStringLiteral("Flag colours"));
    EXPECT_EQ(colours.score, 2);
    // The image must arrive inside the page as a data URI, since a record has no other place here
    // for a picture.
    EXPECT_THAT(colours.page.toStdString(), HasSubstr("<img src=\"data:image/png;base64,iVBORw0KGgo=\""));
    ASSERT_EQ(colours.answers.size(), 3u);
    EXPECT_EQ(colours.answers[0].page, "<b>red</b>");
    EXPECT_EQ(colours.answers[2].page, "white & blue");
    EXPECT_EQ((std::vector<bool>{colours.answers[0].isRight, colours.answers[1].isRight, colours.answers[2].isRight}),
              (std::vector<bool>{true, false, true}));

    const TaskRecord& sky = read.tasks[1];
    EXPECT_EQ(sky.page, "The sky is blue &lt;usually&gt;<br>at noon");
    ASSERT_EQ(sky.answers.size(), 2u);
    EXPECT_TRUE(sky.answers[0].isRight);
    EXPECT_FALSE(sky.answers[1].isRight);

    // A question that cannot be kept must be traceable by the user: the message carries its
    // caption and type, and the first one is also checked for the file name and the line.
    ASSERT_EQ(read.skips.size(), 2);
    EXPECT_THAT(read.skips[0].toStdString(), HasSubstr("\"Capital\" of type shortanswer"));
    EXPECT_THAT(read.skips[0].toStdString(), HasSubstr("moodle-mixed.xml:21"));
    EXPECT_THAT(read.skips[1].toStdString(), HasSubstr("\"Tell\" of type essay"));
}

TEST(Gift, KeepsChoiceAndTrueFalseQuestionsAndNamesEveryOtherKind) {
    const CollectingSink read = readFile(Format::Gift, fixture("gift-mixed.gift"));
    ASSERT_EQ(read.tasks.size(), 4u);
    // The marks in answer order, so that one comparison covers both the number of answers and
    // which of them are right.
    const auto rights = [](const TaskRecord& task) {
        std::vector<bool> right;
        for (const auto& answer : task.answers) right.push_back(answer.isRight);
        return right;
    };
    EXPECT_EQ(read.tasks[0].caption, QStringLiteral("Colours"));
    EXPECT_EQ(read.tasks[0].page, "Which of these is a primary colour?");
    EXPECT_EQ(rights(read.tasks[0]), (std::vector<bool>{true, false, false}));
    EXPECT_EQ(read.tasks[0].answers[0].page, "red");
    EXPECT_EQ(rights(read.tasks[1]), (std::vector<bool>{true, false}));
    // Markup passes through unchanged, and the braces belong to the text: they must come back
    // without escapes and must not be taken for an answer block.
    EXPECT_EQ(read.tasks[2].page, "<p>Pick <b>two</b> {really}</p>");
    EXPECT_EQ(rights(read.tasks[2]), (std::vector<bool>{true, true, false}));
    EXPECT_EQ(read.tasks[2].answers[1].page, "two = 2");
    // In GIFT the answer block may stand in the middle of the sentence; the text before and after
    // it is joined with five underscores where the block was.
    EXPECT_EQ(read.tasks[3].page, "Missing word: the _____ barks.");
    EXPECT_EQ(rights(read.tasks[3]), (std::vector<bool>{false, true, false}));

    // Joined so that the order of the messages does not matter. The count after the loop then
    // catches a skip beyond the five kinds listed.
    const QString skips = read.skips.join(QLatin1Char('\n'));
    for (const char* kind :
         {"\"Capital\": a short-answer question", "\"Essay\": an essay", "\"Number\": a numerical question",
          "\"Match\": a matching question", "a description (no answers)"})
        EXPECT_THAT(skips.toStdString(), HasSubstr(kind));
    EXPECT_EQ(read.skips.size(), 5);
}

TEST(Gift, AnUnclosedAnswerBlockIsAnErrorAtItsLine) {
    QTemporaryDir dir;
    const QString path = writtenFile(dir.path(), "broken.gift", "::A:: fine {T}\n\n// note\n::B:: broken {\n=one\n");
    EXPECT_THAT([&] { readFile(Format::Gift, path); },
                ThrowsMessage<FormatError>(HasSubstr("broken.gift:4: the answers opened with { are not closed")));
}

TEST(Qti, AnItemKeepsItsChoicesAndAnItemOfAnotherInteractionIsNamed) {
    const CollectingSink read = readFile(Format::QtiItem, fixture("qti-choice.xml"));
    ASSERT_EQ(read.tasks.size(), 1u);
    const TaskRecord& task = read.tasks[0];
    EXPECT_EQ(task.caption, QStringLiteral("Unattended Luggage"));
    // The item's own identifier is not turned into a bank id, so the task arrives without one.
    EXPECT_FALSE(task.id);
    EXPECT_THAT(task.page.toStdString(), HasSubstr("<p>Look at the text in the picture.</p>"));
    EXPECT_THAT(task.page.toStdString(), HasSubstr("What does it say?"));
    ASSERT_EQ(task.answers.size(), 3u);
    EXPECT_TRUE(task.answers[0].isRight);
    EXPECT_FALSE(task.answers[1].isRight);
    EXPECT_EQ(task.answers[2].page, "Remember your luggage when you leave.");

    // An item whose interaction is not a choice yields no task but one skip, which names its
    // identifier, its title and the interaction found.
    const CollectingSink other = readFile(Format::QtiItem, fixture("qti-text-entry.xml"));
    EXPECT_TRUE(other.tasks.empty());
    ASSERT_EQ(other.skips.size(), 1);
    EXPECT_THAT(other.skips[0].toStdString(), HasSubstr("item \"text-entry\" (Richard III): a textEntryInteraction"));
}

// A file that cannot be opened gives empty bytes, not an error, so a missing fixture shows up
// later, in the test that uses it.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(Qti, APackageGivesItsImagesAsDataUris) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("package.zip"));
    {
        // The archive is closed and the writer gone before the package is read back.
        ZipWriter zip(path);
        zip.add(QStringLiteral("imsmanifest.xml"),
                "<manifest xmlns=\"http://www.imsglobal.org/xsd/imscp_v1p1\" identifier=\"m\"><organizations/>"
                "<resources><resource identifier=\"r\" type=\"imsqti_item_xmlv2p1\" href=\"items/choice.xml\"/>"
                "<resource identifier=\"w\" type=\"webcontent\" href=\"images/sign.png\"/></resources></manifest>");
        // The item lies in a folder of its own, so its image reference has to be resolved from
        // there: ../images/sign.png seen from items/ is images/sign.png in the archive. Resolving
        // it from the root would miss the picture.
        zip.add(QStringLiteral("items/choice.xml"),
                fileBytes(fixture("qti-choice.xml")).replace("images/sign.png", "../images/sign.png"));
        zip.add(QStringLiteral("images/sign.png"), QByteArray("\x89PNG\r\n\x1a\n", 8));
        zip.close();
    }
    const CollectingSink read = readFile(Format::QtiPackage, path);
    ASSERT_EQ(read.tasks.size(), 1u);
    EXPECT_THAT(read.tasks[0].page.toStdString(), HasSubstr("<img src=\"data:image/png;base64,iVBORw0KGgo=\""));
}

// xmllint's verdict on a file against a schema; empty when it is valid.
std::string schemaErrors(const QString& file, const QString& schema) {
    QProcess xmllint;
    // The option nonet keeps xmllint from fetching imported schemas over the network. If the
    // program is absent or takes longer than 60 seconds, waitForFinished returns false and the
    // text returned makes the caller's comparison fail instead of passing as valid.
    xmllint.start(QStringLiteral("xmllint"),
                  {QStringLiteral("--noout"), QStringLiteral("--nonet"), QStringLiteral("--schema"), schema, file});
    if (!xmllint.waitForFinished(60000)) return "xmllint did not run: " + xmllint.errorString().toStdString();
    return xmllint.exitCode() == 0 ? std::string() : xmllint.readAllStandardError().toStdString();
}

TEST(Qti, EveryExportedItemAndTheManifestPassTheSchemas) {
    auto tasks = sampleTasks();
    TaskRecord messy;
    messy.id = 9;
    messy.caption = QStringLiteral("Messy");
    // Markup a browser tolerates and the schema does not: stray text in lists, blocks inside
    // inline elements, an empty table, an img without a source, a script, an id starting with a
    // digit, an address with a space. The byte 01 is not allowed in XML 1.0 at all. The export has
    // to repair or drop these.
    messy.page =
        "<html><head><title>t</title><style>p{}</style></head><body bgcolor=red>"
        "loose text<table><tr><td colspan=2>a<div>b</div></td></tr></table><table></table>"
        "<font color=red>red</font><ul>stray<li>item</li></ul><span><p>a paragraph in a span</p></span>"
        "<img src=\"x.png\" width=\"12px\"><img><script>alert(1)</script><center>mid</center>"
        "<p id=\"1\" style=\"x\" onclick=\"y\">p<hr></p><blockquote>quote</blockquote>\x01"
        "<a href=\"a b\">link</a><dl><dt>t</dt>x</dl><pre>code <b>b</b></pre></body></html>";
    messy.answers = {answer(true, "<div><p>block</p>inline</div>"), answer(false, "<td>cell</td>")};
    tasks.push_back(messy);
    // A question without a right answer must also give a valid item. It has no id and is the fifth
    // task.
    tasks.push_back(TaskRecord{{}, QStringLiteral("No right answer"), 1, "<p>?</p>", {answer(false, "x")}});

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bank.zip"));
    writeFile(Format::QtiPackage, path, tasks);
    ZipReader zip(path);
    const QString schemas = QStringLiteral(QEL_QTI_SCHEMAS);
    // The export and the opening of the archive come before this, so they still run on a machine
    // without the schemas.
    if (schemas.isEmpty()) GTEST_SKIP() << "the QTI 2.1 schemas were not found (cmake -DQEL_QTI_SCHEMAS=DIR)";
    const QString itemSchema = schemas + QStringLiteral("/qtiv2p1/imsqti_v2p1.xsd");
    // An item is named after its task's id, or after n and its place in the bank when it has none:
    // the third and fifth tasks become n3 and n5.
    for (const char* item :
         {"items/item-7.xml", "items/item-8.xml", "items/item-n3.xml", "items/item-9.xml", "items/item-n5.xml"}) {
        const auto bytes = zip.read(QLatin1String(item));
        ASSERT_TRUE(bytes) << item;
        const QString file = dir.filePath(QStringLiteral("item.xml"));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(*bytes);
        // Closing flushes the buffered bytes; xmllint is another process and would otherwise see
        // an incomplete file. The same path is reused for each item, hence the truncation when it
        // is opened.
        out.close();
        EXPECT_EQ(schemaErrors(file, itemSchema), "") << item << "\n" << bytes->toStdString();
    }
    const auto manifest = zip.read(QStringLiteral("imsmanifest.xml"));
    ASSERT_TRUE(manifest);
    const QString file = dir.filePath(QStringLiteral("imsmanifest.xml"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(*manifest);
    out.close();
    EXPECT_EQ(schemaErrors(file, schemas + QStringLiteral("/imscp_v1p1.xsd")), "");

    const QString single = dir.filePath(QStringLiteral("single.xml"));
    writeFile(Format::QtiItem, single, {tasks[0]});
    EXPECT_EQ(schemaErrors(single, itemSchema), "");
    // The item format has room for one question, so five tasks must raise an error rather than
    // lose four silently.
    EXPECT_THAT([&] { writeFile(Format::QtiItem, single, tasks); },
                ThrowsMessage<FormatError>(HasSubstr("a QTI item holds one question")));
}

}  // namespace
