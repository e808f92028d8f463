/*
 * Returns the fixed captions, hints and dialog filters of the question editor window as
 * Windows-1251 string views, mostly built from _cp literals. Each function stands alone, with no
 * shared state and no required call order. kindItem maps a question kind, and buttonText maps a
 * toolbar button, to the text the window puts on that control. buttonTag tells formatting buttons
 * from the others by mapping only the former to a markup tag.
 */
#include "editor/editor_texts.h"

#include "cp1251.h"
#include "quest.h"

namespace quizora::srv {

std::string_view editorCaption() {
    return "Редактирование вопроса"_cp;
}

std::string_view kindGroupCaption() {
    return " Тип вопроса "_cp;
}

// Each of the six kinds gets its radio caption, with the Ctrl digit matching its place in the
// list. Any other value falls to the default and gives an empty view.
std::string_view kindItem(int kind) {
    switch (kind) {
        case kKindOne:
            return "выбрать один ответ (Ctrl+1)"_cp;
        case kKindAll:
            return "отметить все верные (Ctrl+2)"_cp;
        case kKindNumber:
            return "число (Ctrl+3)"_cp;
        case kKindString:
            return "строка (Ctrl+4)"_cp;
        case kKindVariants:
            return "варианты ответов (Ctrl+5)"_cp;
        case kKindMatching:
            return "соответствие (Ctrl+6)"_cp;
        default:
            return {};
    }
}

std::string_view answersCaption() {
    return "Ответы"_cp;
}

// Every enumerator has a case that returns. The empty view after the switch is reached only for a
// value outside the enumeration, such as one cast from an int.
std::string_view buttonText(EditorButton button) {
    switch (button) {
        case EditorButton::Cut:
            return "Вырезать (Ctrl+X)"_cp;
        case EditorButton::Copy:
            return "Копировать (Ctrl+C)"_cp;
        case EditorButton::Paste:
            return "Вставить (Ctrl+V)"_cp;
        case EditorButton::Undo:
            return "Отменить (Ctrl+Z)"_cp;
        case EditorButton::Bold:
            return "Жирный (Ctrl+B)"_cp;
        case EditorButton::Italic:
            return "Курсив (Ctrl+I)"_cp;
        case EditorButton::Underline:
            return "Подчеркивание (Ctrl+U)"_cp;
        case EditorButton::SubScript:
            return "Нижний индекс (Ctrl+K)"_cp;
        case EditorButton::SuperScript:
            return "Верхний индекс (Ctrl+L)"_cp;
        case EditorButton::Monospace:
            return "Моноширинный шрифт (Ctrl+T)"_cp;
        case EditorButton::Eqn:
            return "Формула (Ctrl+E)"_cp;
        case EditorButton::PlainText:
            return "Только текст"_cp;
        case EditorButton::Rtf:
            return "В формате RTF (F2)"_cp;
        case EditorButton::FigFile:
            return "Выбор рисунка"_cp;
        case EditorButton::Magnify:
            return "Показать иллюстрацию полностью"_cp;
        case EditorButton::SoundFile:
            return "Выбор звука"_cp;
        case EditorButton::Sound:
            return "Прослушать звук"_cp;
        case EditorButton::Ok:
            return "ОК"_cp;
        case EditorButton::Cancel:
            return "Отмена"_cp;
    }
    return {};
}

// Only the seven formatting buttons yield a tag; note that Eqn maps to MarkupTag::Formula, written
// as "eq". Cut, Copy, Paste, Undo, PlainText, Rtf, the media buttons, Ok and Cancel give nothing,
// so a caller can test the result to decide whether a press wraps the selection.
std::optional<MarkupTag> buttonTag(EditorButton button) {
    switch (button) {
        case EditorButton::Bold:
            return MarkupTag::Bold;
        case EditorButton::Italic:
            return MarkupTag::Italic;
        case EditorButton::Underline:
            return MarkupTag::Underline;
        case EditorButton::SubScript:
            return MarkupTag::Subscript;
        case EditorButton::SuperScript:
            return MarkupTag::Superscript;
        case EditorButton::Monospace:
            return MarkupTag::Monospace;
        case EditorButton::Eqn:
            return MarkupTag::Formula;
        default:
            return std::nullopt;
    }
}

std::string_view pictureLabel() {
    return "Рисунок"_cp;
}

// Holds only ASCII characters, which Windows-1251 encodes as the same bytes, so no _cp conversion
// is applied.
std::string_view pictureKeyLabel() {
    return "(Ctrl+0)";
}

std::string_view soundLabel() {
    return "Звук"_cp;
}

std::string_view copyPictureItem() {
    return "Копировать"_cp;
}

// Entries alternate description and pattern, separated by '|', and a pattern lists extensions
// separated by ';'. The first entry offers bmp, jpg, gif and rtf files; rtf is listed because such
// pictures are shown as rich text. The second entry offers every file.
std::string_view pictureFilter() {
    return "Иллюстрации (*.bmp,*.jpg,*.gif,*.rtf)|*.bmp;*.jpg;*.gif;*.rtf|Все файлы (*.*)|*.*"_cp;
}

// Same '|' layout as the picture filter: wav files first, then every file.
std::string_view soundFilter() {
    return "Звуковые файлы (*.wav)|*.wav|Все файлы|*.*"_cp;
}

}  // namespace quizora::srv
