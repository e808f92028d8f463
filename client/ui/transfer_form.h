#pragma once
// The small panel "Идет передача данных на сервер. Подождите
// пожалуйста..." (title "Quizora") shown on top of the test window, with
// the wait cursor, while the station writes its records; it turns while
// the window thread waits. It lies inside the test window rather than in a
// window of its own, so it never takes the keyboard from the pupil.

#include <QFrame>

namespace quizora {
class BusyIndicator;
}

namespace quizora::cln {

class TTransferForm : public QFrame {
    Q_OBJECT
public:
    // Without a parent it is a small window of its own.
    explicit TTransferForm(QWidget* parent = nullptr);

    void showNotice();
    void hideNotice();
    bool noticeShown() const { return m_shown; }

private:
    BusyIndicator* m_busy;
    bool m_shown = false;
};

}  // namespace quizora::cln
