#pragma once
// The fixed texts of the question editor window, for the window to put on
// its controls (Windows-1251, as every text of the core).

#include <optional>
#include <string_view>

#include "editor/markup_insert.h"

namespace quizora::srv {

std::string_view editorCaption();     // "Редактирование вопроса"
std::string_view kindGroupCaption();  // " Тип вопроса "
// The radio item of a kind with its key: "выбрать один ответ (Ctrl+1)", ...;
// "" for an unknown kind.
std::string_view kindItem(int kind);
std::string_view answersCaption();  // "Ответы"

// The tool bar and the buttons beside the media fields.
enum class EditorButton {
    Cut,
    Copy,
    Paste,
    Undo,
    Bold,
    Italic,
    Underline,
    SubScript,
    SuperScript,
    Monospace,
    Eqn,
    PlainText,
    Rtf,
    FigFile,
    Magnify,
    SoundFile,
    Sound,
    Ok,
    Cancel,
};
// Its hint or caption ("Жирный (Ctrl+B)", "ОК", ...).
std::string_view buttonText(EditorButton button);
// The tag a formatting button puts in; nothing for the other buttons.
std::optional<MarkupTag> buttonTag(EditorButton button);

std::string_view pictureLabel();     // "Рисунок"
std::string_view pictureKeyLabel();  // "(Ctrl+0)"
std::string_view soundLabel();       // "Звук"
std::string_view copyPictureItem();  // "Копировать", the picture's pop-up menu
std::string_view pictureFilter();    // the picture dialog's filter
std::string_view soundFilter();      // the sound dialog's filter

}  // namespace quizora::srv
