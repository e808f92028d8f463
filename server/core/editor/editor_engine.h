#pragma once
// The question editor ("Редактирование вопроса") without its drawing. The
// window binds every control to this class: it forwards typing, ticks,
// focus moves, selections and button presses, and repaints from the state
// here. The catalog hands in a record and gets back the record OK wrote.

#include <optional>
#include <string>

#include "editor/answer_rows.h"
#include "editor/controls.h"
#include "editor/editor_media.h"
#include "editor/markup_insert.h"
#include "messages.h"
#include "quest.h"

namespace quizora::srv {

class EditorEngine {
public:
    // The window is never smaller.
    static constexpr int kMinWidth = 785;
    static constexpr int kMinHeight = 560;

    EditorEngine(Messages& messages, EditorMedia& media);

    // Puts a record into the controls (plain mode, focus in the memo) and
    // checks its picture. testDir is the open test's folder, ending with
    // the separator; media are looked for and copied there.
    void load(const TQuest& quest, const std::string& testDir);
    const std::string& testDir() const { return m_dir; }

    // --- the question text (QMemo): lines separated by LF
    const std::string& memo() const { return m_memo; }
    void setMemo(std::string text);

    // --- the answer rows
    const AnswerRows& rows() const { return m_rows; }
    void setAnswer(int row, Side side, std::string text);
    void setTick(int row, bool ticked);
    AnswerLayout layout() const { return answerLayout(m_rows.kind(), m_width); }

    // --- the kind (QTypeRG, Ctrl+1 .. Ctrl+6)
    int kind() const { return m_rows.kind(); }
    // The radio item to show; -1 for a kind the editor does not know (it is
    // kept as it is).
    int kindChoice() const;
    void chooseKind(int kind);

    // --- focus and selection. The engine moves the focus after a failed
    // check or a kind choice; the window follows focus().
    Focus focus() const { return m_focus; }
    // The window reports every focus move; leaving a media field after
    // typing in it checks the field.
    void setFocus(Focus focus);
    // The selection of the focused text field.
    void setSelection(int start, int length);
    // The focused text field with its selection (empty for other controls).
    TextField focusedField() const;

    // --- formatting buttons and their keys
    bool markupEnabled() const;
    // Wraps the selection of the focused field; the change to make in the
    // control, nothing when formatting is not enabled.
    std::optional<TextChange> applyMarkup(MarkupTag tag);

    // --- picture (FigEdit, FigFileBtn, MagnifyBtn)
    const std::string& picture() const { return m_picture; }
    void typePicture(std::string text);
    void pictureEnter();
    // A file picked in the picture dialog (full path).
    void choosePicture(const std::string& path);
    bool magnifyEnabled() const { return m_magnifyEnabled; }
    void magnify();
    int previewWidthLimit() const;

    // --- sound (SoundEdit, SoundFileBtn, SoundBtn)
    const std::string& sound() const { return m_sound; }
    void typeSound(std::string text);
    void soundEnter();
    void chooseSound(const std::string& path);
    bool soundEnabled() const;
    void playSound();

    // Enter in a media field only checks that field.
    bool okIsDefault() const;
    void setWindowWidth(int width);

    // --- preview (RTFBtn, PlainTextBtn, F2)
    bool preview() const { return m_preview; }
    void setPreview(bool on);
    void togglePreview() { setPreview(!m_preview); }
    // Cut, paste, undo and the formatting buttons.
    bool editingEnabled() const { return !m_preview; }
    // The memo text with CR LF line breaks, as the rich-text rendering takes it.
    std::string previewText() const;
    std::string previewRtf(int baseSize) const;
    // Rows shown as rich text in preview: visible open rows of kinds 0 and 1.
    bool previewShowsRow(int row) const;
    std::string previewAnswerText(int row) const;
    std::string previewAnswerRtf(int row, int baseSize) const;

    // The record the controls describe now, unchecked (live preview).
    TQuest draft() const;

    // OK: the checks in order, each failure an error box with the window
    // staying open (nothing returned); otherwise the record.
    std::optional<TQuest> ok();
    // The window is hidden (OK, cancel, close): back to plain mode.
    void hide() { setPreview(false); }

private:
    // Checks and shows the picture; false when the window must stay open.
    bool checkPicture();
    bool checkSound();
    bool chooseMedia(const std::string& path, std::string& field);
    std::string questionText() const;

    Messages& m_messages;
    EditorMedia& m_media;

    std::string m_dir;
    std::string m_memo;
    AnswerRows m_rows;
    std::string m_picture;
    std::string m_sound;
    bool m_pictureChanged = false;
    bool m_soundChanged = false;
    bool m_magnifyEnabled = false;

    Focus m_focus;
    int m_selStart = 0;
    int m_selLength = 0;

    bool m_preview = false;
    Focus m_savedFocus;
    int m_savedSelStart = 0;
    int m_savedSelLength = 0;

    int m_width = kMinWidth;
};

}  // namespace quizora::srv
