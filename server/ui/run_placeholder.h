#pragma once
// A minimal session window for a network run until the full one (TRunForm)
// takes its place: the registered stations, "Начать тест", the results
// report as it stands, and closing with the run's own question. The run
// itself (polling, the package, the archive) is the session engine's.

#include <QDialog>
#include <QTimer>

class QListWidget;
class QPushButton;

namespace quizora::srv {

class Console;
class RunSession;

class RunPlaceholder : public QDialog {
    Q_OBJECT
public:
    static constexpr int kPollMs = 2000;

    RunPlaceholder(RunSession& run, Console& console, QWidget* parent = nullptr);

    void reject() override;

private:
    void poll();
    void refresh();

    RunSession& m_run;
    Console& m_console;
    QTimer m_timer;
    QListWidget* m_wsListLB;
    QPushButton* m_startBtn;
};

}  // namespace quizora::srv
