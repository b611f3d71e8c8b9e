/*
 * Builds one fixed list of question and answer pages and hands it out as a whole, as the joined
 * bytes of one task, or as an SQLite file with the pages enciphered. The texts start as UTF-8 and
 * go through iconv where a page needs another charset, so the list holds the plain bytes that the
 * file's pages should decipher to. The list is made on first use and then shared by all these
 * functions, which keeps the file and the expected bytes in step. Failures of iconv or SQLite end
 * in std::runtime_error.
 */
#include "tests/support/OddBank.h"

#include "pages/PageCipher.h"
#include "tests/support/SampleSecrets.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <iconv.h>

#include <random>
#include <stdexcept>
#include <string>

namespace qeltest {

QByteArray iconvConverted(const QByteArray& bytes, const char* from, const char* to) {
    iconv_t conversion = iconv_open(to, from);
    if (conversion == iconv_t(-1)) throw std::runtime_error(std::string("iconv cannot convert into ") + to);
    QByteArray in = bytes;
    // Four output bytes for each input byte leave room for growth into UTF-8, and the extra 16
    // keep the buffer from being empty: 10 bytes in give 56 bytes of room.
    QByteArray out(bytes.size() * 4 + 16, '\0');
    char* inAt = in.data();
    size_t left = size_t(in.size());
    char* outAt = out.data();
    size_t room = size_t(out.size());
    // iconv moves both pointers and counts down left and room, so room ends as the unused tail of
    // the buffer: with 56 bytes of room and 20 written, 36 remain and the result is cut to 20.
    const size_t converted = iconv(conversion, &inAt, &left, &outAt, &room);
    iconv_close(conversion);
    if (converted == size_t(-1) || left != 0) return QByteArray();
    out.truncate(out.size() - qsizetype(room));
    return out;
}

namespace {

QByteArray iconvEncoded(const QByteArray& utf8, const char* charset) {
    const QByteArray encoded = iconvConverted(utf8, "UTF-8", charset);
    // Tests for null and not for empty, because converting an empty text succeeds with an empty
    // array. Throwing here stops a bank from being built with a page silently missing.
    if (encoded.isNull()) throw std::runtime_error(std::string("iconv cannot write this text in ") + charset);
    return encoded;
}

QByteArray utf8(const char* text) {
    return QByteArray(text);
}

// The tags are plain ASCII, which has the same bytes in all the charsets used here, so head and
// body can be encoded before they are joined.
QByteArray html(const QByteArray& head, const QByteArray& body) {
    return "<html><head>" + head + "</head><body>" + body + "</body></html>";
}

// Bytes as an image stored as a page gives them: a PNG signature, then bytes
// that look random (compressed data).
QByteArray binaryContent(int size) {
    QByteArray bytes("\x89PNG\r\n\x1A\n", 8);
    // The seed is fixed and the standard defines the sequence of mt19937, so the content is the
    // same in every run. A size of 700 gives the 8 signature bytes and 692 generated ones; a size
    // below 8 would still give the whole signature.
    std::mt19937 random(1234);
    while (bytes.size() < size) bytes += char(random() & 0xFF);
    return bytes;
}

QVector<OddPage> makePages() {
    const QByteArray english = utf8(
        "<p>Photosynthesis is the process by which green plants turn the energy of light into chemical energy. "
        "The leaves take in carbon dioxide and water and give off oxygen; the sugar made feeds the plant.</p>"
        "<p>Which part of the cell holds the pigment that absorbs the light?</p>");
    // Holds a long dash (E2 80 94), which windows-1251 can write but KOI8-R cannot, so this text
    // does not suit the KOI8-R answer, which has its own below.
    const QByteArray russian = utf8(
        "<p>\xD0\xA4\xD0\xBE\xD1\x82\xD0\xBE\xD1\x81\xD0\xB8\xD0\xBD\xD1\x82\xD0\xB5\xD0\xB7 \xE2\x80\x94 "
        "\xD1\x8D\xD1\x82\xD0\xBE \xD0\xBF\xD1\x80\xD0\xBE\xD1\x86\xD0\xB5\xD1\x81\xD1\x81, \xD0\xBF\xD1\x80\xD0\xB8 "
        "\xD0\xBA\xD0\xBE\xD1\x82\xD0\xBE\xD1\x80\xD0\xBE\xD0\xBC \xD1\x80\xD0\xB0\xD1\x81\xD1\x82\xD0\xB5\xD0\xBD"
        "\xD0\xB8\xD1\x8F \xD0\xBF\xD1\x80\xD0\xB5\xD0\xB2\xD1\x80\xD0\xB0\xD1\x89\xD0\xB0\xD1\x8E\xD1\x82 \xD1\x81"
        "\xD0\xB2\xD0\xB5\xD1\x82 \xD0\xB2 \xD1\x8D\xD0\xBD\xD0\xB5\xD1\x80\xD0\xB3\xD0\xB8\xD1\x8E. \xD0\x9B\xD0\xB8"
        "\xD1\x81\xD1\x82\xD1\x8C\xD1\x8F \xD0\xBF\xD0\xBE\xD0\xB3\xD0\xBB\xD0\xBE\xD1\x89\xD0\xB0\xD1\x8E\xD1\x82 "
        "\xD1\x83\xD0\xB3\xD0\xBB\xD0\xB5\xD0\xBA\xD0\xB8\xD1\x81\xD0\xBB\xD1\x8B\xD0\xB9 \xD0\xB3\xD0\xB0\xD0\xB7 "
        "\xD0\xB8 \xD0\xB2\xD1\x8B\xD0\xB4\xD0\xB5\xD0\xBB\xD1\x8F\xD1\x8E\xD1\x82 \xD0\xBA\xD0\xB8\xD1\x81\xD0\xBB"
        "\xD0\xBE\xD1\x80\xD0\xBE\xD0\xB4.</p>");
    const QByteArray koi = utf8(
        "<p>\xD0\x97\xD0\xB5\xD0\xBB\xD1\x91\xD0\xBD\xD1\x8B\xD0\xB9 \xD1\x86\xD0\xB2\xD0\xB5\xD1\x82 \xD0\xBB\xD0\xB8"
        "\xD1\x81\xD1\x82\xD1\x8C\xD1\x8F\xD0\xBC \xD0\xB4\xD0\xB0\xD1\x91\xD1\x82 \xD1\x85\xD0\xBB\xD0\xBE\xD1\x80"
        "\xD0\xBE\xD1\x84\xD0\xB8\xD0\xBB\xD0\xBB.</p>");
    const QByteArray sun = utf8(
        "<p>\xD0\x91\xD0\xB5\xD0\xB7 \xD1\x81\xD0\xB2\xD0\xB5\xD1\x82\xD0\xB0 \xD0\xBD\xD0\xB5\xD1\x82 \xD0\xB6\xD0\xB8"
        "\xD0\xB7\xD0\xBD\xD0\xB8: \xD0\xA1\xD0\xBE\xD0\xBB\xD0\xBD\xD1\x86\xD0\xB5 \xD0\xBF\xD0\xB8\xD1\x82\xD0\xB0"
        "\xD0\xB5\xD1\x82 \xD0\xB2\xD1\x81\xD1\x91 \xD0\xB6\xD0\xB8\xD0\xB2\xD0\xBE\xD0\xB5.</p>");
    // The literal is broken wherever an e or f follows an escape: a hex escape takes in every hex
    // digit after it, so "\xA9" and "e" written together would be read as one value too large for
    // a char.
    const QByteArray french = utf8(
        "<p>Le caf\xC3\xA9 est une boisson pr\xC3\xA9par\xC3\xA9"
        "e \xC3\xA0 partir des grains torr\xC3\xA9"
        "fi\xC3\xA9s "
        "du caf\xC3\xA9ier. L'\xC3\xA9l\xC3\xA8ve apprend o\xC3\xB9 pousse le caf\xC3\xA9ier, comment on r\xC3\xA9"
        "colte ses cerises et pourquoi on torr\xC3\xA9"
        "fie les grains avant de les moudre.</p><p>Quel pays produit "
        "le plus de caf\xC3\xA9 au monde ? Le Br\xC3\xA9sil, suivi du Vi\xC3\xAAt Nam et de la Colombie.</p>");
    const QByteArray greek = utf8(
        "<p>\xCE\x97 \xCF\x86\xCF\x89\xCF\x84\xCE\xBF\xCF\x83\xCF\x8D\xCE\xBD\xCE\xB8\xCE\xB5\xCF\x83\xCE\xB7 \xCE\xB5"
        "\xCE\xAF\xCE\xBD\xCE\xB1\xCE\xB9 \xCE\xB7 \xCE\xB4\xCE\xB9\xCE\xB1\xCE\xB4\xCE\xB9\xCE\xBA\xCE\xB1\xCF\x83"
        "\xCE\xAF\xCE\xB1 \xCE\xBC\xCE\xB5 \xCF\x84\xCE\xB7\xCE\xBD \xCE\xBF\xCF\x80\xCE\xBF\xCE\xAF\xCE\xB1 \xCF\x84"
        "\xCE\xB1 \xCF\x86\xCF\x85\xCF\x84\xCE\xAC \xCE\xBC\xCE\xB5\xCF\x84\xCE\xB1\xCF\x84\xCF\x81\xCE\xAD\xCF\x80"
        "\xCE\xBF\xCF\x85\xCE\xBD \xCF\x84\xCE\xB7\xCE\xBD \xCE\xB5\xCE\xBD\xCE\xAD\xCF\x81\xCE\xB3\xCE\xB5\xCE\xB9"
        "\xCE\xB1 \xCF\x84\xCE\xBF\xCF\x85 \xCF\x86\xCF\x89\xCF\x84\xCF\x8C\xCF\x82 \xCF\x83\xCE\xB5 \xCF\x87\xCE\xB7"
        "\xCE\xBC\xCE\xB9\xCE\xBA\xCE\xAE \xCE\xB5\xCE\xBD\xCE\xAD\xCF\x81\xCE\xB3\xCE\xB5\xCE\xB9\xCE\xB1.</p>");
    // Begins with the byte order mark EF BB BF, which stays part of the page's bytes.
    const QByteArray greekAnswer = utf8(
        "\xEF\xBB\xBF<p>\xCE\xA3\xCF\x89\xCF\x83\xCF\x84\xCF\x8C: \xCF\x84\xCE\xBF "
        "\xCF\x87\xCE\xBB\xCF\x89\xCF\x81\xCE\xBF\xCF\x80\xCE\xBB\xCE\xAC\xCF\x83\xCF"
        "\x84\xCE\xB7.</p>");
    // Each entry gives answer flag, id, task id, page and caption. Answers are numbered from a
    // hundred times their task, so 202 is the second answer of task 2, while a question has the
    // same id and task id. Answer 103 states its length, 34, because the text has 33 characters
    // and the trailing NUL would be lost if the length were taken from the string.
    return {
        {false, 1, 1, html("<meta charset=\"utf-8\"><title>Light</title>", english), utf8("Photosynthesis basics")},
        {true, 101, 1, "Yes!", utf8("Short answer")},
        {true, 102, 1, "<b>", QByteArray()},
        {true, 103, 1, QByteArray("Chlorophyll, in the chloroplasts.\0", 34), utf8("Right answer")},
        {true, 104, 1, QByteArray(), QByteArray()},
        {false, 2, 2, html("<meta charset=windows-1251>", iconvEncoded(russian, "CP1251")),
         iconvEncoded(utf8("\xD0\xA4\xD0\xBE\xD1\x82\xD0\xBE\xD1\x81\xD0\xB8\xD0\xBD\xD1\x82\xD0\xB5\xD0\xB7 "
                           "\xD1\x80\xD0\xB0\xD1\x81\xD1\x82\xD0\xB5\xD0\xBD\xD0\xB8\xD0\xB9"),
                      "CP1251")},
        {true, 201, 2,
         html("<META HTTP-EQUIV='Content-Type' CONTENT='text/html; charset=koi8-r'>", iconvEncoded(koi, "KOI8-R")),
         QByteArray()},
        {true, 202, 2, iconvEncoded(sun, "CP1251"), QByteArray()},
        {false, 3, 3, html("<title>Caf\xE9</title>", iconvEncoded(french, "CP1252")),
         iconvEncoded(utf8("Caf\xC3\xA9 cr\xC3\xA8me"), "CP1252")},
        {true, 301, 3, binaryContent(700), utf8("The map")},
        {true, 302, 3, utf8("<p>Le Br\xC3\xA9sil.</p>"), QByteArray()},
        {false, 4, 4, greek, utf8("\xCE\xA6\xCF\x89\xCF\x84\xCF\x8C")},
        {true, 401, 4, greekAnswer, QByteArray()},
        {false, 5, 5, "<b>?</b>", utf8("Short")},
        {true, 501, 5, "OK", QByteArray()},
    };
}

void run(QSqlQuery& query, const QString& sql) {
    if (!query.exec(sql)) throw std::runtime_error(query.lastError().text().toStdString());
}

}  // namespace

QVector<OddPage> oddBankPages() {
    // Built once, at the first call; later calls return a copy that shares its data with this one.
    static const QVector<OddPage> pages = makePages();
    return pages;
}

// Gives an empty array both for a task that is not in the list and for a question without content.
QByteArray oddBankQuestion(int taskId) {
    for (const OddPage& page : oddBankPages())
        if (!page.answer && page.id == taskId) return page.page;
    return QByteArray();
}

// Joins the answers in list order with nothing between them, so reordering the list changes the
// result. Task 1 gives 4 + 3 + 34 + 0 = 41 bytes.
QByteArray oddBankAnswers(int taskId) {
    QByteArray answers;
    for (const OddPage& page : oddBankPages())
        if (page.answer && page.taskId == taskId) answers += page.page;
    return answers;
}

// The path must not already hold these tables, since CREATE TABLE would fail and throw. The inner
// block destroys the query and the database handle before the connection is removed by name.
void writeOddBank(const QString& path) {
    const QString connection = QStringLiteral("odd-bank");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        if (!db.open()) throw std::runtime_error(db.lastError().text().toStdString());
        QSqlQuery query(db);
        run(query, "CREATE TABLE t_Tasks(Id INTEGER PRIMARY KEY, Caption TEXT, HtmlContCmpr BLOB, HtmlImgCont BLOB)");
        run(query, "CREATE TABLE t_Answers(Id INTEGER PRIMARY KEY, TaskID INTEGER, Caption TEXT, HtmlContCmpr BLOB)");
        qel::PageDecipherer cipher(SampleKeyPrefix);
        for (const OddPage& page : oddBankPages()) {
            // Captions as bytes, kept as text whatever their encoding.
            query.prepare(page.answer ? "INSERT INTO t_Answers VALUES (?, ?, CAST(? AS TEXT), ?)"
                                      : "INSERT INTO t_Tasks VALUES (?, CAST(? AS TEXT), ?, x'')");
            // Values are bound by position, so the order must follow the placeholders: id, task
            // id, caption and page for an answer, and the same without the task id for a question.
            query.addBindValue(page.id);
            if (page.answer) query.addBindValue(page.taskId);
            // A null caption becomes SQL NULL, which the CAST leaves as NULL; an empty caption
            // that is not null would be stored as empty text instead.
            query.addBindValue(page.caption.isNull() ? QVariant() : QVariant(page.caption));
            // The length is passed along with the pointer so that NUL bytes inside a page, as in
            // answer 103, are enciphered too. The id given to the cipher is the one the row is
            // stored under.
            const std::string stored = cipher.encipher(page.id, std::string(page.page.constData(), page.page.size()));
            query.addBindValue(QByteArray(stored.data(), qsizetype(stored.size())));
            if (!query.exec()) throw std::runtime_error(query.lastError().text().toStdString());
        }
    }
    QSqlDatabase::removeDatabase(connection);
}

}  // namespace qeltest
