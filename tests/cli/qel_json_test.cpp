// --json as scripts read it: info and verify one object, search one object per
// line; each parses and holds what the text output says.

#include "cli/JsonLine.h"
#include "tests/support/QelRun.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qeltest;

namespace {

QList<QJsonObject> objects(const QString& out) {
    QList<QJsonObject> found;
    for (const QString& line : out.split('\n', Qt::SkipEmptyParts)) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(line.toUtf8(), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
        found.append(document.object());
    }
    return found;
}

TEST(QelJson, InfoVerifyAndSearchGiveObjects) {
    QTemporaryDir home;
    const QProcessEnvironment environment = sampleEnvironment(home.path());
    const QString bank = dataPath("sample/sample.sqlite");

    const Result info = runQel({"info", bank, "--json"}, environment);
    ASSERT_EQ(info.status, 0) << info.err.toStdString();
    const QList<QJsonObject> infoObjects = objects(info.out);
    ASSERT_EQ(infoObjects.size(), 1);
    EXPECT_EQ(infoObjects[0].value("engine").toString(), "SQLite");
    EXPECT_EQ(infoObjects[0].value("tables").toArray().size(), 2);
    EXPECT_GT(infoObjects[0].value("fileSize").toInteger(), 0);

    const Result verify = runQel({"verify", bank, "--json"}, environment);
    ASSERT_EQ(verify.status, 0) << verify.err.toStdString();
    const QList<QJsonObject> verifyObjects = objects(verify.out);
    ASSERT_EQ(verifyObjects.size(), 1);
    EXPECT_EQ(verifyObjects[0].value("prefix").toString(), "right");
    EXPECT_EQ(verifyObjects[0].value("rows").toInteger(), 19);
    EXPECT_EQ(verifyObjects[0].value("findings").toArray().size(), 4);

    const Result search = runQel({"search", bank, "Ohm", "--json"}, environment);
    ASSERT_EQ(search.status, 0) << search.err.toStdString();
    const QList<QJsonObject> matches = objects(search.out);
    ASSERT_EQ(matches.size(), 3);
    EXPECT_EQ(matches[0].value("task").toInt(), 1);
    EXPECT_EQ(matches[0].value("in").toString(), "caption");
    EXPECT_TRUE(matches[2].value("snippet").toString().contains("Ohm's law")) << search.out.toStdString();

    const Result counts = runQel({"search", bank, "prime", "-c", "--json"}, environment);
    ASSERT_EQ(counts.status, 0);
    EXPECT_EQ(objects(counts.out).size(), 2);
}

// Text from a bank cannot reach a terminal as a command: C0 and C1 controls escaped.
TEST(QelJson, ControlCharactersAreEscaped) {
    const std::string line = qel::jsonLine({{"snippet", QString::fromUtf8("a\x1b]0;x\x07 \xc2\x9b"
                                                                          "2J")}});
    EXPECT_EQ(line, "{\"snippet\":\"a\\u001b]0;x\\u0007 \\u009b2J\"}\n");
}

}  // namespace
