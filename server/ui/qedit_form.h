#pragma once
// TQEditForm, "Редактирование вопроса": the question editor window over the
// editor engine. Every control forwards what the teacher does (typing,
// ticks, the kind, focus moves and selections, the buttons and their keys)
// to the engine and is redrawn from it; the engine decides what the rows
// look like, what the checks say and where the focus goes. Pictures are
// shown and sounds played here, on the engine's request. One window serves
// the whole program run and is shown modally for each question.

#include <QDialog>
#include <QImage>
#include <array>
#include <optional>
#include <string>

#include "editor/editor_engine.h"
#include "editor/editor_texts.h"
#include "messages.h"

class QCheckBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSplitter;
class QStackedWidget;
class QToolButton;
class QWidget;
class QVBoxLayout;

namespace quizora {
class RichTextView;
class SoundPlayer;
}  // namespace quizora

namespace quizora::srv {

class FileDialogs;

class TQEditForm : public QDialog, private EditorMedia {
    Q_OBJECT
public:
    // The question text's font and the preview's base size.
    static constexpr int kMemoFontPx = 15;
    static constexpr int kPreviewBaseSize = 16;
    // The one-line answer previews stay inside their row.
    static constexpr int kAnswerPreviewSize = 10;

    TQEditForm(Messages& messages, FileDialogs& files, QWidget* parent = nullptr);
    ~TQEditForm() override;

    // Shows the question modally; the record OK wrote, or nothing after
    // cancel.
    std::optional<TQuest> edit(const TQuest& quest, const std::string& testDir);

    // Puts a question in without showing the window (screenshots, tests
    // that show it themselves); edit() does this first.
    void load(const TQuest& quest, const std::string& testDir);
    const EditorEngine& engine() const { return m_engine; }
    // What the picture pane shows: nothing, the default picture, a picture
    // or an RTF document.
    enum class PaneMode { Empty, Default, Picture, Rtf };
    PaneMode paneMode() const { return m_paneMode; }
    // The last sound started, as a path; empty when none.
    const std::string& lastSound() const { return m_lastSound; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void done(int result) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // EditorMedia.
    std::optional<std::string> showPicture(const std::string& path, Pane pane,
                                           int widthLimit) override;
    void showDefaultPicture() override;
    void clearPicture() override;
    void magnify(const std::string& path) override;
    void playSound(const std::string& path) override;

    void buildToolBar(QVBoxLayout* layout);
    void buildMiddle(QVBoxLayout* layout);
    void buildMedia(QVBoxLayout* layout);
    void buildAnswers(QVBoxLayout* layout);
    QToolButton* barButton(const char* name, EditorButton button);

    // Redrawing from the engine.
    void sync();
    void syncRows();
    void syncMedia();
    void syncPreview();
    void syncButtons();
    void followFocus();
    void setPaneWidth(int width);

    // Forwarding.
    void memoChanged();
    void answerEdited(int row, Side side, const QString& text);
    void tickClicked(int row, bool ticked);
    void kindChosen(int kind);
    void focusMoved(QWidget* widget);
    void selectionMoved(QWidget* widget);
    void markup(MarkupTag tag);
    void choosePicture();
    void chooseSound();
    void ok();
    bool handleKey(QWidget* widget, QKeyEvent* event);
    QWidget* widgetFor(Focus focus) const;
    std::optional<Focus> focusOf(const QObject* widget) const;

    Messages& m_messages;
    FileDialogs& m_files;
    EditorEngine m_engine;
    std::optional<TQuest> m_result;
    bool m_syncing = false;
    PaneMode m_paneMode = PaneMode::Empty;
    std::string m_lastSound;
    SoundPlayer* m_sound;

    std::array<QToolButton*, 11> m_editButtons{};
    QToolButton* m_plainTextBtn;
    QToolButton* m_rtfBtn;
    QSplitter* m_splitter;
    QStackedWidget* m_textPages;
    QPlainTextEdit* m_qMemo;
    RichTextView* m_qRichEdit;
    QStackedWidget* m_picturePages;
    QScrollArea* m_imageBox;
    QLabel* m_image1;
    RichTextView* m_richEdit;
    QLineEdit* m_figEdit;
    QToolButton* m_figFileBtn;
    QToolButton* m_magnifyBtn;
    QLineEdit* m_soundEdit;
    QToolButton* m_soundFileBtn;
    QToolButton* m_soundBtn;
    QGroupBox* m_qTypeRG;
    std::array<QRadioButton*, 6> m_kinds{};
    std::array<QCheckBox*, AnswerRows::kRows> m_cb{};
    std::array<QLineEdit*, AnswerRows::kRows> m_aEdit{};
    std::array<QLineEdit*, AnswerRows::kRows> m_bEdit{};
    std::array<QWidget*, AnswerRows::kRows> m_panelR{};
    std::array<RichTextView*, AnswerRows::kRows> m_crEdit{};
    QGridLayout* m_answerGrid = nullptr;
    QPushButton* m_okBtn;
    QPushButton* m_cancelBtn;
};

}  // namespace quizora::srv
