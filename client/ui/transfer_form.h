#pragma once
// The small window "Идет передача данных на сервер. Подождите
// пожалуйста..." shown on top, with the wait cursor, while the station
// writes its records; it turns while the window thread waits.

#include <QWidget>

namespace quizora {
class BusyIndicator;
}

namespace quizora::cln {

class TTransferForm : public QWidget {
    Q_OBJECT
public:
    explicit TTransferForm(QWidget* parent = nullptr);

    // Shown over `over` (centred on it when given).
    void showNotice(QWidget* over);
    void hideNotice();
    bool noticeShown() const { return m_shown; }

private:
    BusyIndicator* m_busy;
    bool m_shown = false;
};

}  // namespace quizora::cln
