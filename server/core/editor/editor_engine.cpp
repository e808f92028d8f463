/*
 * Holds the question editor's state from load until ok: memo text, media names, answer rows, focus
 * and selection. The window feeds each keystroke, click and focus move in through setters, and
 * asks back what to enable and what to preview. A media name is checked when its field loses focus
 * after typing, on Enter, when a file is chosen, and again in ok after the record checks. Each
 * check resolves the name against the current question text, so the memo is read every time. A
 * failing check reports through Messages and moves the focus itself.
 */
#include "editor/editor_engine.h"

#include <algorithm>

#include "editor/edit_forms.h"
#include "editor/editor_checks.h"
#include "editor/media_check.h"
#include "file_util.h"
#include "markup.h"
#include "text_util.h"

namespace quizora::srv {

namespace {

// The preview draws the question text and answers at this size adjustment.
constexpr int kPreviewAdjust = 1;

bool blank(std::string_view text) {
    return trimView(text).empty();
}

}  // namespace

EditorEngine::EditorEngine(Messages& messages, EditorMedia& media)
    : m_messages(messages), m_media(media) {}

// Resets every piece of state, so nothing from a previously shown question carries over; a named
// picture is checked at once so the pane shows it.
void EditorEngine::load(const TQuest& quest, const std::string& testDir) {
    m_dir = testDir;
    m_preview = false;
    m_memo = memoFromText(quest.Text);
    m_picture = quest.Picture;
    m_sound = quest.Sound;
    m_pictureChanged = false;
    m_soundChanged = false;
    m_rows.load(quest);
    m_focus = Focus{};
    m_selStart = 0;
    m_selLength = 0;
    if (blank(m_picture)) {
        m_media.clearPicture();
        m_magnifyEnabled = false;
    } else {
        // The check may move the focus to a field that failed; the line below puts it back on the
        // memo.
        checkPicture();
    }
    // Every showing starts in the question text.
    m_focus = Focus{};
}

void EditorEngine::setMemo(std::string text) {
    m_memo = std::move(text);
}

void EditorEngine::setAnswer(int row, Side side, std::string text) {
    m_rows.setText(row, side, std::move(text));
}

void EditorEngine::setTick(int row, bool ticked) {
    m_rows.setTick(row, ticked);
}

// -1 marks a loaded kind outside the range the editor can choose.
int EditorEngine::kindChoice() const {
    const int k = m_rows.kind();
    return k >= kKindOne && k <= kKindMatching ? k : -1;
}

void EditorEngine::chooseKind(int kind) {
    // Unknown kinds are ignored, so only a loaded record can carry one.
    if (kind < kKindOne || kind > kKindMatching) return;
    m_rows.shape(kind);
    // Single-answer kinds focus their only open row, and leaving a media field here triggers that
    // field's check.
    if (kind == kKindNumber || kind == kKindString) setFocus({Control::AEdit, 0});
}

void EditorEngine::setFocus(Focus focus) {
    const Focus old = m_focus;
    m_focus = focus;
    // The selection is reset on every focus move.
    m_selStart = 0;
    m_selLength = 0;
    // A check may send the focus back; that move wins.
    if (old.control == Control::FigEdit && focus.control != Control::FigEdit && m_pictureChanged)
        checkPicture();
    if (old.control == Control::SoundEdit && focus.control != Control::SoundEdit && m_soundChanged)
        checkSound();
}

void EditorEngine::setSelection(int start, int length) {
    m_selStart = start;
    m_selLength = length;
}

TextField EditorEngine::focusedField() const {
    TextField field;
    switch (m_focus.control) {
        case Control::Memo:
            field.text = m_memo;
            break;
        case Control::AEdit:
        case Control::BEdit:
            // An out-of-range row gives an empty field with a zero selection.
            if (m_focus.row < 0 || m_focus.row >= AnswerRows::kRows) return {};
            field.text = m_focus.control == Control::AEdit ? m_rows.row(m_focus.row).left
                                                           : m_rows.row(m_focus.row).right;
            break;
        case Control::FigEdit:
            field.text = m_picture;
            break;
        case Control::SoundEdit:
            field.text = m_sound;
            break;
        case Control::None:
            return {};
    }
    field.selStart = m_selStart;
    field.selLength = m_selLength;
    return field;
}

bool EditorEngine::markupEnabled() const {
    // Markup is off while previewing; it is on only for the memo and for an open left answer edit,
    // so the right item of a pair never takes markup.
    if (m_preview) return false;
    if (m_focus.control == Control::Memo) return true;
    return m_focus.control == Control::AEdit && m_focus.row >= 0 &&
           m_focus.row < AnswerRows::kRows && m_rows.row(m_focus.row).enabled;
}

std::optional<TextChange> EditorEngine::applyMarkup(MarkupTag tag) {
    if (!markupEnabled()) return std::nullopt;
    TextField field = focusedField();
    // The change is worked out from the current selection, applied to a copy, and then written
    // back together with the new selection.
    TextChange change = wrapSelection(field, tag);
    applyChange(field, change);
    // Answer text goes through setText, so the rows may compact after the markup is added.
    if (m_focus.control == Control::Memo)
        m_memo = std::move(field.text);
    else
        m_rows.setText(m_focus.row, Side::Left, std::move(field.text));
    m_selStart = field.selStart;
    m_selLength = field.selLength;
    return change;
}

std::string EditorEngine::questionText() const {
    return textFromMemo(m_memo);
}

int EditorEngine::previewWidthLimit() const {
    // Grows with the window: 300 at kMinWidth and 600 at twice that width.
    return m_width * 300 / kMinWidth;
}

void EditorEngine::setWindowWidth(int width) {
    // Widths below kMinWidth are raised to it, so the preview limit never falls below 300.
    m_width = std::max(width, kMinWidth);
}

// Shows a missing file or a load error through Messages, shows the default picture, and focuses
// the field to mend (the memo when the name came from a variable); only that case returns false.
bool EditorEngine::checkPicture() {
    m_pictureChanged = false;
    const MediaName media = resolveMediaName(m_picture, questionText(), m_dir);
    if (media.undefined) {
        // Reported, but it does not hold the question back.
        m_messages.error(undefinedVariableMessage(media.field));
        m_focus = {Control::Memo, 0};
        m_media.showDefaultPicture();
        // The check passed, so the button follows the field, which is not
        // blank here.
        m_magnifyEnabled = true;
        return true;
    }
    // A name that resolves to empty counts as no picture.
    if (media.name.empty()) {
        m_media.clearPicture();
        m_magnifyEnabled = false;
        return true;
    }
    const bool rtf = isRtfPicture(media.name);
    std::string failure;
    // Existence is tested before loading so the message can name the missing file; showPicture
    // returns an error text when loading fails.
    if (!mediaExists(m_dir, media.name)) {
        failure =
            rtf ? missingRtfMessage(media.name, m_dir) : missingPictureMessage(media.name, m_dir);
    } else if (auto error =
                   m_media.showPicture(mediaPath(m_dir, media.name),
                                       rtf ? EditorMedia::Pane::RichText : EditorMedia::Pane::Image,
                                       previewWidthLimit())) {
        failure = *error;
    }
    if (!failure.empty()) {
        m_messages.error(failure);
        m_focus = {media.variable ? Control::Memo : Control::FigEdit, 0};
        m_media.showDefaultPicture();
        m_magnifyEnabled = false;
        return false;
    }
    m_magnifyEnabled = true;
    return true;
}

// Unlike the picture check, an undefined variable fails here, so ok refuses the question.
bool EditorEngine::checkSound() {
    m_soundChanged = false;
    const MediaName media = resolveMediaName(m_sound, questionText(), m_dir);
    if (media.undefined) {
        m_messages.error(undefinedVariableMessage(media.field));
        m_focus = {Control::Memo, 0};
        return false;
    }
    if (media.name.empty()) return true;
    if (!mediaExists(m_dir, media.name)) {
        m_messages.error(missingSoundMessage(media.name, m_dir));
        m_focus = {media.variable ? Control::Memo : Control::SoundEdit, 0};
        return false;
    }
    return true;
}

void EditorEngine::typePicture(std::string text) {
    m_picture = std::move(text);
    m_pictureChanged = true;
    // The magnify button follows the typed name unchecked; the check comes on Enter or when the
    // field loses focus.
    m_magnifyEnabled = !blank(m_picture);
}

void EditorEngine::pictureEnter() {
    checkPicture();
}

void EditorEngine::typeSound(std::string text) {
    m_sound = std::move(text);
    m_soundChanged = true;
}

void EditorEngine::soundEnter() {
    checkSound();
}

bool EditorEngine::soundEnabled() const {
    return !blank(m_sound);
}

// Keeps only the file name; a file from another folder is first copied into the test folder with a
// warning. A path ending in a slash gives an empty name and returns false.
bool EditorEngine::chooseMedia(const std::string& path, std::string& field) {
    const std::size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty()) return false;
    // A path without a slash is taken as already being in the test folder.
    if (slash != std::string::npos && !sameFolder(path.substr(0, slash + 1), m_dir)) {
        m_messages.warning(copyWarningMessage(name, m_dir));
        // A failed copy shows as the missing file in the check that follows.
        copyFile(path, mediaPath(m_dir, name));
    }
    field = name;
    return true;
}

void EditorEngine::choosePicture(const std::string& path) {
    if (!chooseMedia(path, m_picture)) return;
    checkPicture();
}

void EditorEngine::chooseSound(const std::string& path) {
    if (!chooseMedia(path, m_sound)) return;
    checkSound();
}

void EditorEngine::magnify() {
    if (blank(m_picture)) return;
    // A variable is shown as the file the check looked at.
    const MediaName media = resolveMediaName(m_picture, questionText(), m_dir);
    if (media.undefined) {
        m_messages.error(undefinedVariableMessage(media.field));
        m_focus = {Control::Memo, 0};
        return;
    }
    const std::string path = mediaPath(m_dir, media.name);
    // Unlike checkPicture, a missing file here only reports, and the focus stays where it is.
    if (!mediaExists(m_dir, media.name)) {
        m_messages.error(magnifyMissingMessage(path));
        return;
    }
    m_media.magnify(path);
}

void EditorEngine::playSound() {
    if (blank(m_sound)) {
        m_messages.error(std::string(noSoundNameMessage()));
        return;
    }
    // A failing check has already reported and moved the focus; on success the name is resolved
    // again to build the path.
    if (!checkSound()) return;
    const MediaName media = resolveMediaName(m_sound, questionText(), m_dir);
    m_media.playSound(mediaPath(m_dir, media.name));
}

bool EditorEngine::okIsDefault() const {
    return m_focus.control != Control::FigEdit && m_focus.control != Control::SoundEdit;
}

void EditorEngine::setPreview(bool on) {
    // A repeated call returns early, so the saved focus is not overwritten.
    if (on == m_preview) return;
    m_preview = on;
    if (on) {
        m_savedFocus = m_focus;
        m_savedSelStart = m_selStart;
        m_savedSelLength = m_selLength;
    } else {
        m_focus = m_savedFocus;
        m_selStart = m_savedSelStart;
        m_selLength = m_savedSelLength;
    }
}

std::string EditorEngine::previewText() const {
    std::string out;
    out.reserve(m_memo.size() + 16);
    // Unlike textFromMemo, this keeps empty lines and surrounding blanks and writes every break as
    // CR LF.
    for (std::size_t i = 0; i < m_memo.size(); ++i) {
        char c = m_memo[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < m_memo.size() && m_memo[i + 1] == '\n') ++i;
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

std::string EditorEngine::previewRtf(int baseSize) const {
    return renderRtf(previewText(), baseSize, kPreviewAdjust);
}

bool EditorEngine::previewShowsRow(int row) const {
    if (row < 0 || row >= AnswerRows::kRows) return false;
    const int k = m_rows.kind();
    const AnswerRow& r = m_rows.row(row);
    // Only the two choice kinds show answers in the preview, and only their open rows, which
    // include the blank open row.
    return (k == kKindOne || k == kKindAll) && r.visible && r.enabled;
}

std::string EditorEngine::previewAnswerText(int row) const {
    if (row < 0 || row >= AnswerRows::kRows) return {};
    // An escaped bar is shown as a plain bar, and a space is appended.
    return replaceAll(m_rows.row(row).left, "\\|", "|") + " ";
}

std::string EditorEngine::previewAnswerRtf(int row, int baseSize) const {
    return renderRtf(previewAnswerText(row), baseSize, kPreviewAdjust);
}

TQuest EditorEngine::draft() const {
    // Builds the record with no checks at all, so the result can be incomplete.
    return buildRecord(questionText(), m_picture, m_sound, m_rows);
}

std::optional<TQuest> EditorEngine::ok() {
    const std::string text = questionText();
    // The record checks come first; the failure names the control to focus.
    if (auto failure = checkQuestion(text, m_picture, m_rows)) {
        m_messages.error(failure->message);
        m_focus = failure->focus;
        return std::nullopt;
    }
    TQuest quest = buildRecord(text, m_picture, m_sound, m_rows);
    if (quest.Count == 0) {
        m_messages.error(std::string(noCompletePairMessage()));
        m_focus = {Control::AEdit, 0};
        return std::nullopt;
    }
    // Media are checked last and only when named; a failing check has already reported and set the
    // focus.
    if (!blank(m_picture) && !checkPicture()) return std::nullopt;
    if (!blank(m_sound) && !checkSound()) return std::nullopt;
    return quest;
}

}  // namespace quizora::srv
