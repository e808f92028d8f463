#pragma once
// TLogTCPForm, "Протокол обмена по TCP": every request the server's TCP
// listener serves and its reply, while the window is shown and not paused.
// Lines come from the listener's connection threads and are added on the
// window thread, one at a time.

#include <QWidget>
#include <string>

#include "log_sink.h"

class QPlainTextEdit;
class QPushButton;

namespace quizora::srv {

class TLogTCPForm : public QWidget, public LogSink {
    Q_OBJECT
public:
    // The text keeps at most this many lines; older ones go.
    static constexpr int kMaxLines = 5000;

    explicit TLogTCPForm(QWidget* parent = nullptr);

    // Any thread.
    void line(const std::string& text) override;

    bool paused() const { return m_paused; }
    QString text() const;

signals:
    // Ctrl+Alt+Shift+P in this window.
    void toggleRequested();

private:
    void addLine(const QString& text);
    void togglePause();

    QPlainTextEdit* m_memo;
    QPushButton* m_stopBtn;
    bool m_paused = false;
};

}  // namespace quizora::srv
