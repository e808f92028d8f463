// The RTF reader must keep up with what teachers save from their word
// processors: 1 MB of a typical document read in at most 50 ms, and time
// growing linearly with size. Also one question as the station shows it.
// Run: quizora_bench --benchmark_filter=RtfRead

#include <benchmark/benchmark.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QTextDocument>
#include <string>

#include "cp1251.h"
#include "markup.h"
#include "rtf_reader.h"

namespace {

using quizora::operator""_cp;

// Documents need an application for their fonts; other benchmarks of the
// program may have made one already.
void ensureApplication() {
    if (QCoreApplication::instance()) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "quizora_bench";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

std::string hexBytes(std::string_view bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        out += digits[b >> 4];
        out += digits[b & 15];
        if (i % 64 == 63) out += "\r\n";
    }
    return out;
}

// Russian text as a word processor writes it: every letter a \'xx.
std::string escapedText(std::string_view cp1251) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (char c : cp1251) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            out += c;
        } else {
            out += "\\'";
            out += digits[b >> 4];
            out += digits[b & 15];
        }
    }
    return out;
}

// A teacher's document of about `size` bytes the way a word processor
// saves it: header with font, colour and style tables, paragraphs with
// their full formatting and runs of bold, italic and coloured text, a
// 4 x 3 table every tenth paragraph and a small picture every fiftieth.
std::string wordDocument(std::size_t size) {
    std::string doc =
        "{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1049{\\fonttbl"
        "{\\f0\\froman\\fcharset204\\fprq2{\\*\\panose 02020603050405020304}Times New Roman;}"
        "{\\f1\\fswiss\\fcharset204\\fprq2{\\*\\panose 020b0604020202020204}Arial;}"
        "{\\f2\\fmodern\\fcharset204\\fprq1 Courier New;}{\\f3\\froman\\fcharset2 Symbol;}}"
        "{\\colortbl;\\red0\\green0\\blue0;\\red192\\green0\\blue0;\\red0\\green0\\blue255;}"
        "{\\stylesheet{\\ql \\li0\\ri0\\widctlpar\\f0\\fs24\\lang1049 \\snext0 Normal;}"
        "{\\s1\\ql \\keepn\\b\\f1\\fs32 \\sbasedon0 \\snext0 heading 1;}}"
        "{\\info{\\title Test}{\\author Teacher}}\\paperw11906\\paperh16838\\margl1701\\margr850"
        "\\viewkind1\\uc1\r\n";
    const std::string sentence = escapedText(
        "Сила тока на участке цепи прямо пропорциональна напряжению и обратно "
        "пропорциональна сопротивлению этого участка. "_cp);
    QImage image(24, 24, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray pngFile;
    QBuffer buffer(&pngFile);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    const std::string png = hexBytes(pngFile.toStdString());
    for (int paragraph = 0; doc.size() < size; ++paragraph) {
        doc +=
            "\\pard\\plain \\s0\\qj \\fi709\\li0\\ri0\\sa120\\sl276\\slmult1\\widctlpar"
            "\\wrapdefault\\aspalpha\\aspnum\\faauto\\adjustright\\rin0\\lin0\\itap0 "
            "\\rtlch\\fcs1 \\af0\\afs24\\alang1025 \\ltrch\\fcs0 \\f0\\fs24\\lang1049"
            "\\langfe1049\\cgrid\\langnp1049\\langfenp1049 {\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 "
            "\\insrsid1049 ";
        doc += sentence;
        doc += "}{\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\b\\insrsid1049 " + sentence + "}";
        doc += "{\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\i\\cf2\\insrsid1049 " + sentence + "}";
        doc += "{\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\insrsid1049 \\u8776\\'3f " + sentence +
               "\\par }\r\n";
        if (paragraph % 10 == 9) {
            for (int row = 0; row < 4; ++row) {
                doc += "\\trowd \\irow" + std::to_string(row) +
                       "\\ts11\\trgaph108\\trleft-108\\trbrdrt\\brdrs\\brdrw10 \\trbrdrl\\brdrs"
                       "\\brdrw10 \\trbrdrb\\brdrs\\brdrw10 \\trbrdrr\\brdrs\\brdrw10 "
                       "\\clvertalt\\clbrdrt\\brdrs\\brdrw10 \\cltxlrtb\\clftsWidth3\\clwWidth3190 "
                       "\\cellx3082\\clvertalt\\cltxlrtb\\cellx6272\\clvertalt\\cltxlrtb\\cellx9462"
                       "\\pard\\plain \\ql \\li0\\ri0\\widctlpar\\intbl\\f0\\fs24 ";
                for (int cell = 0; cell < 3; ++cell)
                    doc += "{\\insrsid1049 " + escapedText("Ячейка "_cp) + std::to_string(cell) +
                           "}\\cell ";
                doc += "\\pard \\ql \\li0\\ri0\\widctlpar\\intbl {\\insrsid1049 \\trowd\\irow" +
                       std::to_string(row) + "\\cellx3082\\cellx6272\\cellx9462\\row }\r\n";
            }
        }
        if (paragraph % 50 == 49) {
            doc +=
                "\\pard\\qc {\\*\\shppict{\\pict{\\*\\picprop\\shplid1025}\\picscalex100"
                "\\picscaley100\\picw53\\pich53\\picwgoal30\\pichgoal30\\pngblip\r\n" +
                png + "}}{\\nonshppict{\\pict\\picw53\\pich53\\wmetafile8\r\n" +
                hexBytes(std::string(200, '\x01')) + "}}\\par\r\n";
        }
    }
    return doc + "}";
}

void BM_RtfReadTeacherDocument(benchmark::State& state) {
    ensureApplication();
    const std::string rtf = wordDocument(static_cast<std::size_t>(state.range(0)) * 1024);
    for (auto _ : state) {
        QTextDocument doc;
        const quizora::RtfReadResult r = quizora::RtfReader().read(rtf, doc);
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(rtf.size()));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RtfReadTeacherDocument)
    ->Arg(256)
    ->Arg(1024)
    ->Arg(4096)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// One long question as the station shows it: our own rendering.
void BM_RtfReadQuestion(benchmark::State& state) {
    ensureApplication();
    std::string text;
    for (int i = 0; i < 8; ++i)
        text +=
            "[b]Задача.[/] Тело массой [i]m[/] = 2 кг, скорость [i]v[/] &ge; 3 м/с, "
            "[eq]a = v[sup]2[/]/R[/], угол &alpha; &le; 30&deg;.&#&"_cp;
    const std::string rtf = quizora::renderRtf(text, 12, 0);
    for (auto _ : state) {
        QTextDocument doc;
        benchmark::DoNotOptimize(quizora::RtfReader().read(rtf, doc));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(rtf.size()));
}
BENCHMARK(BM_RtfReadQuestion)->Unit(benchmark::kMicrosecond);

// The costly shapes: one paragraph per few bytes, one long table.
void BM_RtfReadManyParagraphs(benchmark::State& state) {
    ensureApplication();
    std::string rtf = "{\\rtf1 ";
    while (rtf.size() < 1024 * 1024) rtf += "\\pard\\qc short paragraph of text\\par\r\n";
    rtf += "}";
    for (auto _ : state) {
        QTextDocument doc;
        benchmark::DoNotOptimize(quizora::RtfReader().read(rtf, doc));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(rtf.size()));
}
BENCHMARK(BM_RtfReadManyParagraphs)->Unit(benchmark::kMillisecond);

void BM_RtfReadLongTable(benchmark::State& state) {
    ensureApplication();
    std::string rtf = "{\\rtf1 ";
    const int rows = static_cast<int>(state.range(0));
    for (int row = 0; row < rows; ++row)
        rtf +=
            "\\trowd\\cellx2000\\cellx4000\\cellx6000\\pard\\intbl a\\cell b\\cell "
            "c\\cell\\row\r\n";
    rtf += "\\pard end}";
    for (auto _ : state) {
        QTextDocument doc;
        benchmark::DoNotOptimize(quizora::RtfReader().read(rtf, doc));
    }
    state.SetComplexityN(rows);
}
BENCHMARK(BM_RtfReadLongTable)
    ->Arg(500)
    ->Arg(2000)
    ->Arg(6000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// Read and laid out at a window's width, as the station shows an
// illustration: a word processor's file, one word of 1 MB without a space,
// and 1 MB of "{" without an RTF header (shown as plain text).
void layOut(const std::string& bytes, benchmark::State& state) {
    ensureApplication();
    for (auto _ : state) {
        QTextDocument doc;
        quizora::RtfReader().read(bytes, doc);
        doc.setTextWidth(600);
        benchmark::DoNotOptimize(doc.documentLayout()->documentSize());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

void BM_RtfLayOutTeacherDocument(benchmark::State& state) {
    layOut(wordDocument(1024 * 1024), state);
}
BENCHMARK(BM_RtfLayOutTeacherDocument)->Unit(benchmark::kMillisecond);

void BM_RtfLayOutOneLongWord(benchmark::State& state) {
    const auto size = static_cast<std::size_t>(state.range(0)) * 1024;
    layOut("{\\rtf1 " + std::string(size, 'w') + "}", state);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RtfLayOutOneLongWord)
    ->Arg(256)
    ->Arg(1024)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_RtfLayOutBracesAsText(benchmark::State& state) {
    layOut(std::string(1024 * 1024, '{'), state);
}
BENCHMARK(BM_RtfLayOutBracesAsText)->Unit(benchmark::kMillisecond);

}  // namespace
