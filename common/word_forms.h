#pragma once
// Russian nouns agree with the number before them: 1 балл, 2 балла,
// 5 баллов. The forms are returned as Windows-1251 text.

#include <string>

namespace quizora {

// "балл", "балла" or "баллов" after n.
std::string ballWord(int n);
// "вопрос", "вопроса" or "вопросов" after n.
std::string questionWord(int n);
// "вариант", "варианта" or "вариантов" after n.
std::string variantWord(int n);
// "запись", "записи" or "записей" after n.
std::string recordWord(int n);
// "раз", "раза" or "раз" after n.
std::string timesWord(int n);

}  // namespace quizora
