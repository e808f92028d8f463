#pragma once
// Where exchange log lines go: the TCP log window, a terminal, a test.
// Implementations must accept lines from any thread.

#include <mutex>
#include <string>
#include <vector>

namespace quizora {

class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void line(const std::string& text) = 0;
};

// Keeps every line; for tests.
class RecordingLog : public LogSink {
public:
    void line(const std::string& text) override {
        std::lock_guard lock(m_mutex);
        m_lines.push_back(text);
    }
    std::vector<std::string> lines() const {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

}  // namespace quizora
