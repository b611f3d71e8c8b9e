// editor_bench: typing into a 1 MiB page in the page editor's source view
// (line numbers, HTML colours), side by side with a plain Qt text editor as
// the peer, and the bytes the preview is given after a pause. Report the
// ratio BM_TypeKey/source : BM_TypeKey/plain. BM_HostileLine colours one line
// of "& " and a "<" at its end: its time at 800,000 characters over its time at 200,000 is
// about 4 when the colouring is linear in the line's length (16 if quadratic).

#include "viewer/editing/HtmlHighlighter.h"
#include "viewer/editing/PageSource.h"
#include "viewer/editing/SourceEdit.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <memory>

using namespace qel;
using namespace qel::viewer;

namespace {

// About 1 MiB of ordinary markup, one paragraph a line.
QString onePage() {
    QByteArray page = "<html><head><meta charset=\"utf-8\"></head><body>\n";
    while (page.size() < (1 << 20))
        page += "<p class=\"x\">A line of the page with <b>bold</b> &amp; text, 0123456789.</p>\n";
    page += "</body></html>\n";
    return readPageSource(page, Encoding::Windows1252).text;
}

void typeKeys(benchmark::State& state, QPlainTextEdit& edit) {
    edit.resize(600, 600);
    edit.show();
    edit.setPlainText(onePage());
    QCoreApplication::processEvents();
    edit.moveCursor(QTextCursor::Start);
    for (int i = 0; i < 30; ++i) edit.moveCursor(QTextCursor::Down);
    for (auto _ : state) {
        QTest::keyClick(&edit, Qt::Key_A);
        // What the view does about the key (colours, margin, repaint) happens here.
        QCoreApplication::processEvents();
    }
}

void BM_TypeKey_source(benchmark::State& state) {
    SourceEdit edit;
    new HtmlHighlighter(edit.document());
    typeKeys(state, edit);
}

void BM_TypeKey_plain(benchmark::State& state) {
    QPlainTextEdit edit;
    typeKeys(state, edit);
}

// The page's bytes from the source's text, as the preview is given them.
void BM_PreviewBytes(benchmark::State& state) {
    const QString text = onePage();
    for (auto _ : state) benchmark::DoNotOptimize(pageBytes(text, Encoding::Windows1251, false).size());
}

void BM_HostileLine(benchmark::State& state) {
    QTextDocument document;
    HtmlHighlighter highlighter(&document);
    const QString line = QStringLiteral("& ").repeated(int(state.range(0) / 2)) + u'<';
    document.setPlainText(line);
    for (auto _ : state) {
        highlighter.rehighlight();
        benchmark::DoNotOptimize(document.firstBlock().layout()->formats().size());
    }
}

}  // namespace

BENCHMARK(BM_HostileLine)->Arg(200000)->Arg(800000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypeKey_source)->Name("BM_TypeKey/source")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TypeKey_plain)->Name("BM_TypeKey/plain")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PreviewBytes)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
