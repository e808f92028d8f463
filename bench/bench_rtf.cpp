// The station renders every question as it is shown; a long question with
// many tags and symbols must still render well under a millisecond.
// Run: quizora_bench --benchmark_filter=Rtf (or Markup for all renderings)

#include <benchmark/benchmark.h>

#include <string>

#include "cp1251.h"
#include "markup.h"
#include "text_util.h"

namespace {

using quizora::operator""_cp;

// About 2,000 bytes of a long physics and algebra question: nested tags,
// symbols in and out of monospace and formula spans, line breaks.
std::string questionText() {
    std::string text;
    const std::string_view lines[] = {
        "[b]Задача 1.[/] Тело массой [i]m[/] = 2 кг движется по окружности радиуса [i]R[/] "
        "со скоростью [i]v[/] &ge; 3 м/с."_cp,
        "Найдите [u]центростремительное ускорение[/] [eq]a = v[sup]2[/]/R[/] и силу "
        "[eq]F = m&middot;a[/]; ответ округлите до 0,1 Н."_cp,
        "Ответ запишите в виде [tt]F &approx; 4,5[/] (без единиц), угол &alpha; &le; 30&deg;, "
        "&Delta;t &rarr; 0."_cp,
        "[b]Пример:[/] [tt]x[sub]1[/] &ne; x[sub]2[/], {a, b} &in; &empty;[/] &mdash; "
        "не решение."_cp,
        "[i]Указание.[/] Воспользуйтесь тем, что &omega; = v/R и [eq]a = &omega;[sup]2[/]"
        "&middot;R[/]; при &phi; &rarr; &pi;/2 [b][i]знак[/] меняется[/]."_cp,
        "Для логических выражений: A &and; B &or; &not;C &hArr; (A &rArr; B) &xor; C; "
        "&forall;x &exist;y: x < y."_cp,
        "Путь \\\\server\\tests\\{задача}.txt &lbr;не тег] сохраняется как есть; "
        "[sup]верхний [sub]нижний[/][/] индекс."_cp,
    };
    while (text.size() < 2000) {
        for (auto line : lines) {
            text += line;
            text += "\r\n";
        }
    }
    text.resize(2000);
    return text;
}

const std::string& text2k() {
    static const std::string text = questionText();
    return text;
}

void BM_MarkupRtf(benchmark::State& state) {
    const std::string& text = text2k();
    for (auto _ : state) benchmark::DoNotOptimize(quizora::renderRtf(text, 12, 0));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_MarkupRtf);

// Same markup repeated: the time must grow in proportion to the length.
void BM_MarkupRtfLength(benchmark::State& state) {
    std::string text;
    while (text.size() < static_cast<std::size_t>(state.range(0))) text += text2k();
    for (auto _ : state) benchmark::DoNotOptimize(quizora::renderRtf(text, 12, 0));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
    state.SetComplexityN(static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_MarkupRtfLength)->RangeMultiplier(4)->Range(2000, 512000)->Complexity(benchmark::oN);

void BM_MarkupPlain(benchmark::State& state) {
    const std::string& text = text2k();
    for (auto _ : state) benchmark::DoNotOptimize(quizora::renderPlain(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_MarkupPlain);

void BM_MarkupHtml(benchmark::State& state) {
    // As the web export passes it: escaped, line breaks as "<br/>".
    std::string lines = quizora::replaceAll(text2k(), "\r\n", "&#&");
    for (auto _ : state) {
        std::string escaped = quizora::replaceAll(quizora::htmlEscape(lines), "&#&", "<br/>");
        benchmark::DoNotOptimize(quizora::renderHtml(escaped));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(lines.size()));
}
BENCHMARK(BM_MarkupHtml);

}  // namespace
