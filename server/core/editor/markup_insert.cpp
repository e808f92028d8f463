/*
 * Builds the edit a formatting button makes. wrapSelection turns a field and its selection into
 * one TextChange that surrounds the selected text with "[tag]" and "[/]", and applyChange carries
 * that change out on a TextField. The change is computed without touching the field, so a text
 * control can make it as an undoable edit of its own.
 */
#include "editor/markup_insert.h"

#include <algorithm>

namespace quizora::srv {

std::string_view tagName(MarkupTag tag) {
    switch (tag) {
        case MarkupTag::Bold:
            return "b";
        case MarkupTag::Italic:
            return "i";
        case MarkupTag::Underline:
            return "u";
        case MarkupTag::Subscript:
            return "sub";
        case MarkupTag::Superscript:
            return "sup";
        case MarkupTag::Monospace:
            return "tt";
        case MarkupTag::Formula:
            return "eq";
    }
    // Reached only for a value outside the enumeration; it falls back to bold's tag.
    return "b";
}

TextChange wrapSelection(const TextField& field, MarkupTag tag) {
    const int size = static_cast<int>(field.text.size());
    // A control may report a selection made backwards or past the end.
    int start = field.selStart;
    int end = field.selStart + field.selLength;
    // Example: on "abcdef", selStart 4 with selLength -3 gives 4..1, which is swapped to 1..4.
    // selStart 2 with selLength 10 gives end 12, which is clamped to 6.
    if (start > end) std::swap(start, end);
    start = std::clamp(start, 0, size);
    end = std::clamp(end, 0, size);

    const std::string open = "[" + std::string(tagName(tag)) + "]";
    const std::string selected =
        field.text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
    TextChange change;
    change.start = start;
    change.removed = end - start;
    change.inserted = open + selected + "[/]";
    // The selection moves past the opening tag so the same characters stay selected. Bold on "cd"
    // of "abcdef" (start 2, length 2) gives "ab[b]cd[/]ef" with selStart 5 and length 2.
    change.selStart = start + static_cast<int>(open.size());
    change.selLength = end - start;
    return change;
}

// Expects a change computed from this same text. std::string::replace throws std::out_of_range if
// start lies past the end.
void applyChange(TextField& field, const TextChange& change) {
    field.text.replace(static_cast<std::size_t>(change.start),
                       static_cast<std::size_t>(change.removed), change.inserted);
    field.selStart = change.selStart;
    field.selLength = change.selLength;
}

}  // namespace quizora::srv
