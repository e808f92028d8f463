#pragma once
// TInfoForm, "Результаты теста": why the test ended and, as the run
// allows, the right answers with the score and the mark. It draws the
// engine's end-window model and closes with "ОК".

#include <QDialog>

#include "testing/end_window.h"

class QLabel;
class QPushButton;
class QFrame;

namespace quizora::cln {

class TInfoForm : public QDialog {
    Q_OBJECT
public:
    explicit TInfoForm(QWidget* parent = nullptr);

    // Lays the window out for `model`; everything is set each time, so
    // nothing of an earlier test stays.
    void setModel(const EndWindowModel& model);

private:
    QLabel* m_image1;
    QLabel* m_image2;
    QLabel* m_msgLabel;
    QFrame* m_resPanel;
    QLabel* m_resLabel;
    QLabel* m_markLabel;
    QPushButton* m_button1;
};

}  // namespace quizora::cln
