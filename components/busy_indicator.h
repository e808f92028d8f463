#pragma once
// A small turning wheel of dots for "please wait" panels; it turns on its
// own timer while shown and started, also while the window thread waits
// with its events running.

#include <QTimer>
#include <QWidget>

namespace quizora {

class BusyIndicator : public QWidget {
    Q_OBJECT
public:
    explicit BusyIndicator(QWidget* parent = nullptr);

    void start();
    void stop();
    bool running() const { return m_timer.isActive(); }

    QSize sizeHint() const override { return {32, 32}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer m_timer;
    int m_step = 0;
};

}  // namespace quizora
