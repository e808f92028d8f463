#pragma once
// The editor's formatting buttons: the selected text of the focused field
// is wrapped in a markup tag and stays selected inside it.

#include <string>
#include <string_view>

namespace quizora::srv {

enum class MarkupTag { Bold, Italic, Underline, Subscript, Superscript, Monospace, Formula };

// "b", "i", "u", "sub", "sup", "tt", "eq".
std::string_view tagName(MarkupTag tag);

// A text field with its selection, in characters (one byte each).
struct TextField {
    std::string text;
    int selStart = 0;
    int selLength = 0;

    bool operator==(const TextField&) const = default;
};

// One replacement, so that a text control can make it as an undoable edit
// and then select what the engine selects.
struct TextChange {
    int start = 0;
    int removed = 0;
    std::string inserted;
    int selStart = 0;
    int selLength = 0;

    bool operator==(const TextChange&) const = default;
};

// The selection S (brought inside the text) becomes "[tag]" + S + "[/]",
// with S selected again; an empty selection leaves the caret between the
// tags.
TextChange wrapSelection(const TextField& field, MarkupTag tag);

// Makes the change in the field and takes its selection.
void applyChange(TextField& field, const TextChange& change);

}  // namespace quizora::srv
