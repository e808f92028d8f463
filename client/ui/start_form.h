#pragma once
// TStartForm, the registration window: the pupil types a surname, picks a
// running test in the own-drawn list TestsCB and presses
// "Зарегистрироваться"; while the station waits for the test the wait
// panel turns. The window draws the Registration engine and hands every
// click and key to the station's flow.

#include <QPointer>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;

namespace quizora {
class BusyIndicator;
}

namespace quizora::cln {

class Registration;
class StationFlow;

class TStartForm : public QWidget {
    Q_OBJECT
public:
    TStartForm(StationFlow& flow, Registration& registration, QWidget* parent = nullptr);

    // Draws what the engine holds now.
    void refresh();
    // The flow closes the window: no question, and the engine is no longer
    // read.
    void closeByProgram();

    // The list's row height and highlight, as drawn.
    static constexpr int kRowHeight = 16;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void registerPupil();
    void applyWindowMode();
    bool staysOnTopWanted() const;
    bool onTop() const;
    void layoutControls();
    void fillList();

    StationFlow& m_flow;
    Registration* m_registration;
    bool m_closedByProgram = false;
    bool m_fullScreen = false;
    bool m_modeApplied = false;
    int m_labelExtra = 0;

    QLabel* m_nameLabel;
    QLineEdit* m_nameEdit;
    QLabel* m_testLabel;
    QComboBox* m_testsCB;
    QPushButton* m_connectBtn;
    QStatusBar* m_statusBar;
    QWidget* m_waitPanel;
    QLabel* m_testNameLabel;
    BusyIndicator* m_waitAnimation;
    QLabel* m_promptPanel;
};

}  // namespace quizora::cln
