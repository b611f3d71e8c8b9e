// GIFT out: "::Caption::[html]page{" with "=" before the right answer, "~"
// before the others; several right answers share the weight ("~%50%").

#include "formats/PageText.h"
#include "formats/Readers.h"
#include "formats/SavedOutput.h"

#include <algorithm>

namespace qel::formats {

using interchange::TaskRecord;

namespace {

// Line breaks are written as a backslash and "n", since a blank line inside a text would end the
// question. "a=b", CR, LF, "c:d" comes out as "a\=b\nc\:d".
QString escaped(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('\n')) {
            out += QStringLiteral("\\n");
            continue;
        }
        if (c == QLatin1Char('\r')) continue;
        if (QStringLiteral("~=#{}:\\").contains(c)) out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

class GiftWriter : public FormatWriter {
public:
    explicit GiftWriter(const QString& path) : FOutput(path) {}

    void task(TaskRecord&& task) override {
        // Both values go in with one arg() call, so a caption holding "%2" is not filled in.
        QString text = QStringLiteral("::%1::[html]%2{\n").arg(escaped(task.caption), escaped(pageText(task.page)));
        const auto right =
            std::count_if(task.answers.begin(), task.answers.end(), [](const auto& answer) { return answer.isRight; });
        // Three right answers get 33.33333 each. The max() keeps the divisor from being zero when
        // none is right; the share is then not used.
        const QString share = QString::number(100.0 / double(std::max<qint64>(right, 1)), 'f', 5);
        for (const auto& answer : task.answers) {
            // With one right answer the plain marks do; otherwise each answer carries a weight,
            // "~%0%" for a wrong one, which GiftReader.cpp reads back as right only above zero.
            if (right == 1)
                text += answer.isRight ? QStringLiteral("=") : QStringLiteral("~");
            else
                text += answer.isRight ? QStringLiteral("~%") + share + QStringLiteral("%") : QStringLiteral("~%0%");
            text += escaped(pageText(answer.page)) + QLatin1Char('\n');
        }
        text += QStringLiteral("}\n\n");
        const QByteArray bytes = text.toUtf8();
        // A short write counts as a failure too.
        if (FOutput.device().write(bytes) != bytes.size())
            throw FormatError(FOutput.device().fileName(), 0,
                              QStringLiteral("cannot write: %1").arg(FOutput.device().errorString()));
    }

    void skipped(const QString&) override {}

    void finish() override { FOutput.commit(); }

private:
    SavedOutput FOutput;
};

}  // namespace

std::unique_ptr<FormatWriter> giftWriter(const QString& path) {
    return std::make_unique<GiftWriter>(path);
}

}  // namespace qel::formats
