#pragma once
// TMagnifyForm, the picture window: the question's picture at its natural
// size when the work area allows, else scaled down to fit it, or the RTF
// illustration at the test window's size. "Копировать" (Ctrl+C) copies the
// picture; "Закрыть" closes.

#include <QDialog>
#include <QImage>
#include <string>

class QLabel;
class QPushButton;
class QScrollArea;

namespace quizora {
class RichTextView;
}

namespace quizora::cln {

class TMagnifyForm : public QDialog {
    Q_OBJECT
public:
    explicit TMagnifyForm(QWidget* parent = nullptr);

    void setPicture(const QImage& picture);
    void setRtf(const std::string& rtf, const QSize& testWindowSize);

private:
    void centre(const QSize& size);
    void copy();

    QImage m_picture;
    QScrollArea* m_scrollBox;
    QLabel* m_image;
    RichTextView* m_richEdit;
    QPushButton* m_copyBtn;
    QWidget* m_buttonBar;
};

}  // namespace quizora::cln
