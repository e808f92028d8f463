#pragma once
// TLogTCPForm, "Протокол обмена по TCP", in both programs: every request
// and reply of the TCP exchange, while the window is shown and not paused.
// Lines come from any thread (the server's connection threads, the
// station's list thread and loader) and are added on the window thread.
// The station's window stays above all others and says so again every
// second while shown.

#include <QTimer>
#include <QWidget>
#include <string>

#include "log_sink.h"

class QPlainTextEdit;
class QPushButton;

namespace quizora {

class TLogTCPForm : public QWidget, public LogSink {
    Q_OBJECT
public:
    // The text keeps at most this many lines; older ones go.
    static constexpr int kMaxLines = 5000;

    explicit TLogTCPForm(bool stayOnTop, QWidget* parent = nullptr);

    // Any thread.
    void line(const std::string& text) override;

    bool paused() const { return m_paused; }
    QString text() const;

signals:
    // Ctrl+Alt+Shift+P in this window.
    void toggleRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void addLine(const QString& text);
    void togglePause();

    QPlainTextEdit* m_memo;
    QPushButton* m_stopBtn;
    bool m_paused = false;
    QTimer m_onTop;
};

}  // namespace quizora
