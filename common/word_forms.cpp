#include "word_forms.h"

#include <string_view>

#include "cp1251.h"

namespace quizora {

namespace {

// Index of the form: 0 after 1, 21, 31...; 1 after 2..4, 22..24...; 2 else.
// Negative numbers fall through to the third form, as n % 10 is then <= 0.
int formIndex(int n, int teensFrom) {
    int lastTwo = n % 100;
    if (lastTwo >= teensFrom && lastTwo <= 19) return 2;
    int last = n % 10;
    if (last == 1) return 0;
    if (last >= 2 && last <= 4) return 1;
    return 2;
}

std::string pick(int index, std::string_view one, std::string_view few, std::string_view many) {
    return std::string(index == 0 ? one : index == 1 ? few : many);
}

}  // namespace

std::string ballWord(int n) {
    // "10 баллов" already follows from the last digit; the wider teens range
    // keeps the rule as the reports state it.
    return pick(formIndex(n, 10), "балл"_cp, "балла"_cp, "баллов"_cp);
}

std::string questionWord(int n) {
    return pick(formIndex(n, 11), "вопрос"_cp, "вопроса"_cp, "вопросов"_cp);
}

std::string variantWord(int n) {
    return pick(formIndex(n, 11), "вариант"_cp, "варианта"_cp, "вариантов"_cp);
}

std::string recordWord(int n) {
    return pick(formIndex(n, 11), "запись"_cp, "записи"_cp, "записей"_cp);
}

std::string timesWord(int n) {
    return pick(formIndex(n, 11), "раз"_cp, "раза"_cp, "раз"_cp);
}

}  // namespace quizora
