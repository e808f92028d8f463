#pragma once
// AnswerGB, the answer box of the test window: five rows, each with a
// radio button RBi and a check box CBi in one place, the answer text
// ALabeli, the highlight band SPaneli with its copy SLabeli and the
// matching list BComboi; and ValueEdit for typed answers. It shows one
// question's QuestionView, keeps the highlight in step with the buttons
// and hands back what the pupil chose.

#include <QGroupBox>
#include <array>

#include "answer_check.h"
#include "quest.h"
#include "testing/question_view.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLineEdit;
class QRadioButton;

namespace quizora {
class RichTextView;
}

namespace quizora::cln {

class AnswerBox : public QGroupBox {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 28;
    static constexpr int kTop = 22;
    // The rows' texts are drawn at this base size in points, scale 1.
    static constexpr int kRowBaseSize = 12;

    explicit AnswerBox(QWidget* parent = nullptr);

    // The rows, caption and edit of a question just put on screen: nothing
    // chosen, no band, the first control focused.
    void showQuestion(const QuestionView& view);
    // What the pupil has chosen or typed.
    AnswerState state() const;

    // Widths follow the window's width; the matching lists are placed again.
    void layoutFor(int windowWidth);
    int designedHeight() const;

    // Digit keys: row 1..5 chooses its answer (or takes the focus to its list).
    void pickRow(int row);
    void focusFirst();
    // A refused matching answer: its first empty list takes the focus.
    void focusList(int row);
    // Tab order from `before` through the answer controls; the last one.
    QWidget* chainFocus(QWidget* before);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Row {
        QRadioButton* rb = nullptr;
        QCheckBox* cb = nullptr;
        RichTextView* aLabel = nullptr;
        QFrame* sPanel = nullptr;
        RichTextView* sLabel = nullptr;
        QComboBox* combo = nullptr;
        RowControl control = RowControl::Hidden;
    };

    void rowClicked(int index);
    void buttonToggled(int index, bool on, bool radio);
    void colourButton(QWidget* button, bool lit);
    void placeLists();
    void moveAmongButtons(int from, int step);

    std::array<Row, kMaxAnswers> m_rows;
    QLineEdit* m_valueEdit;
    int m_kind = -1;
    int m_windowWidth = 743;
    int m_widestItem = 0;
    int m_widestMatch = 0;
};

}  // namespace quizora::cln
