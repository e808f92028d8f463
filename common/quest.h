#pragma once
// One question and its one-line text form: the record every test file,
// package and screen works on.

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "random_source.h"

namespace quizora {

inline constexpr int kMaxAnswers = 5;

// Question kinds, in the order of their value.
enum QuestKind : std::uint8_t {
    kKindOne = 0,       // "выбрать один ответ"
    kKindAll = 1,       // "отметить все верные"
    kKindNumber = 2,    // "число"
    kKindString = 3,    // "строка"
    kKindVariants = 4,  // "варианты ответов"
    kKindMatching = 5,  // "соответствие"
};

// A line that cannot become a question (more than five answers).
class QuestLineError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TQuest {
public:
    std::string Text;
    std::string Picture;
    std::string Sound;
    std::uint8_t Kind = 0;
    std::int32_t Count = 0;
    // Answer[0] .. Answer[4] hold answers 1 .. 5; Right likewise.
    std::array<std::string, kMaxAnswers> Answer{};
    std::array<std::uint8_t, kMaxAnswers> Right{};

    TQuest() = default;
    // Reads a question line (callers trim it first). Throws QuestLineError
    // when the line names more than five answers.
    explicit TQuest(std::string_view line);

    // Non-throwing reading: nothing, with the error text, for a bad line.
    static std::optional<TQuest> fromLine(std::string_view line, std::string* error = nullptr);

    // The question line; always ends with "|".
    std::string toLine() const;

    // Replaces question variables ("$name") by one variant of their values
    // and drops the variables section; true when any value was put in.
    bool substituteVariables(RandomSource& random);

    bool operator==(const TQuest&) const = default;
};

// The variables section of a question text: what follows its first "%%";
// "" when there is none.
std::string_view variablesSection(std::string_view text);

// The values a variables section gives a question variable ("$" + name),
// looked up as a session does: the first definition «$name=...» that has
// values. An empty list when the name is defined only without values;
// nothing when it is not defined at all.
std::optional<std::vector<std::string>> findVariableValues(std::string_view definitions,
                                                           std::string_view variable);

// The caption of a kind, or "" for an unknown value.
std::string_view kindCaption(int kind);

}  // namespace quizora
