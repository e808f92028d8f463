#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

#include "cp1251.h"
#include "typed_match.h"

using quizora::operator""_cp;

namespace {

constexpr std::size_t kTextSize = 200;

// kTextSize bytes of Windows-1251 prose: short common ends around a middle
// fitted (cut or padded) to the rest, so that only the ends strip away.
std::string russianText(std::string_view middle) {
    const std::string head("Ответ: "_cp);
    const std::string tail(" (конец ответа)."_cp);
    std::string mid(middle.substr(0, kTextSize - head.size() - tail.size()));
    mid.resize(kTextSize - head.size() - tail.size(), ' ');
    return head + mid + tail;
}

void BM_EditDistance200(benchmark::State& state) {
    // Same ends, different middles: the stripping leaves a real table to fill.
    const std::string a = russianText(
        "столица расположена на реке, по которой названа; её основали в двенадцатом веке, "
        "при князе Юрии Долгоруком, на холме у впадения Неглинной, и с тех пор город рос "
        "кольцами вокруг своего кремля."_cp);
    const std::string b = russianText(
        "город заложен в середине XII столетия на высоком берегу, у слияния двух рек; "
        "летопись впервые называет его в 1147 году, когда князь позвал союзника на пир "
        "и щедро угостил его дружину."_cp);
    for (auto _ : state) benchmark::DoNotOptimize(quizora::editDistance(a, b));
}
BENCHMARK(BM_EditDistance200);

void BM_EditDistanceMatchTypedFiveAlternatives(benchmark::State& state) {
    const std::string expected(
        "Юрий Долгорукий$%$князь Юрий Долгорукий$%$Юрий Владимирович Долгорукий$%$"
        "Долгорукий$%$великий князь киевский Юрий Долгорукий"_cp);
    const std::string typed("  князь  ЮРИЙ Долгорукой "_cp);
    for (auto _ : state) benchmark::DoNotOptimize(quizora::matchTyped(typed, expected));
}
BENCHMARK(BM_EditDistanceMatchTypedFiveAlternatives);

}  // namespace
