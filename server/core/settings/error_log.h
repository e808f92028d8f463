#pragma once
// The server's error log: one dated line per distinct message and program
// run, written only while logging is switched on; failures are ignored.

#include <functional>
#include <mutex>
#include <set>
#include <string>

namespace quizora::srv {

class ErrorLog {
public:
    // `path` is the log file; `clock` gives "dd.mm.yyyy hh:nn:ss" (local time
    // by default; tests fix it).
    explicit ErrorLog(std::string path, std::function<std::string()> clock = {});

    void setEnabled(bool on);
    bool enabled() const;
    // May be called from any thread.
    void log(const std::string& message);

private:
    std::string m_path;
    std::function<std::string()> m_clock;
    mutable std::mutex m_mutex;
    bool m_enabled = false;
    std::set<std::string> m_logged;
};

// Current local date and time as "dd.mm.yyyy hh:nn:ss".
std::string nowStamp();

}  // namespace quizora::srv
