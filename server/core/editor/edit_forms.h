#pragma once
// The forms a question's texts take in the editor: memo lines for the
// question text, and for typed answers the editing form in which "|"
// separates accepted spellings and "\|" is a literal bar.

#include <string>
#include <string_view>

namespace quizora::srv {

// The memo separates its lines with LF, as the text control gives them.
inline constexpr char kMemoLineBreak = '\n';

// The memo text of a question text: trimmed, a leading "<tt>" written in
// its current form "[tt]", one memo line per line break mark.
std::string memoFromText(std::string_view text);

// The question text of a memo: line breaks (CR LF, LF or CR) become line
// break marks, and the whole is trimmed of blanks and of line break marks
// at either end. "" for a memo of empty lines.
std::string textFromMemo(std::string_view memo);

// Kinds whose answers hold alternatives joined by "$%$".
bool usesAlternatives(int kind);

// Stored answer -> editing form: every "|" gets a "\" in front, then every
// "$%$" becomes "|".
std::string toEditingForm(std::string_view answer);
// Editing form -> stored answer: every "|" not after "\" becomes "$%$" and
// every "\|" becomes "|".
std::string toStoredForm(std::string_view answer);

// An answer field as stored: trimmed, every run of spaces one space.
std::string normaliseAnswer(std::string_view text);

}  // namespace quizora::srv
