#pragma once
// The picture viewer of the question editor: a picture or an RTF document
// of a question at full size, scrolled when larger than the screen.

#include <QDialog>
#include <string>

class QLabel;
class QScrollArea;
class QStackedWidget;

namespace quizora {
class RichTextView;
}

namespace quizora::srv {

class TMagnifyForm : public QDialog {
    Q_OBJECT
public:
    explicit TMagnifyForm(QWidget* parent = nullptr);

    // Loads the file (a text path); false when it is no picture.
    bool load(const std::string& path);

private:
    QStackedWidget* m_pages;
    QScrollArea* m_scroll;
    QLabel* m_image;
    RichTextView* m_rich;
};

}  // namespace quizora::srv
