#pragma once
// A copy_probe child process driven through pipes: a line to its stdin, a
// line back from its stdout.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

extern char** environ;

namespace quizora::testing {

class Probe {
public:
    explicit Probe(const std::string& runtimeDir) {
        // A probe that died must fail the test, not kill it with SIGPIPE.
        ::signal(SIGPIPE, SIG_IGN);
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "pipe";
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        std::string path = COPY_PROBE;
        char* argv[] = {path.data(), const_cast<char*>(runtimeDir.c_str()), nullptr};
        if (posix_spawn(&m_pid, path.c_str(), &actions, nullptr, argv, environ) != 0) {
            ADD_FAILURE() << "cannot start " << path;
            m_pid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        m_in = in[1];
        m_out = out[0];
    }

    ~Probe() {
        if (m_pid > 0 && !m_reaped) {
            ::kill(m_pid, SIGKILL);
            reap();
        }
        closeInput();
        if (m_out >= 0) ::close(m_out);
    }

    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;

    // Sends a command and returns the answer line.
    std::string ask(const std::string& command) {
        std::string line = command + "\n";
        if (::write(m_in, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
            ADD_FAILURE() << "probe gone before: " << command;
        return readLine();
    }

    // The next line the probe writes (also one it writes on its own).
    std::string readLine() {
        for (;;) {
            if (auto nl = m_buffer.find('\n'); nl != std::string::npos) {
                std::string line = m_buffer.substr(0, nl);
                m_buffer.erase(0, nl + 1);
                return line;
            }
            // Only a guard against a broken probe hanging the suite.
            pollfd p{m_out, POLLIN, 0};
            if (::poll(&p, 1, kHangGuardMs) <= 0) {
                ADD_FAILURE() << "no answer from the probe";
                return "";
            }
            char buf[4096];
            ssize_t n = ::read(m_out, buf, sizeof buf);
            if (n <= 0) return "";
            m_buffer.append(buf, static_cast<std::size_t>(n));
        }
    }

    // Ends the probe normally (end of its input) and waits until it has.
    void end() {
        closeInput();
        reap();
    }

    // Kills the probe and waits until it has died, leaving it unreaped (a
    // zombie whose id is still taken) until reap().
    void killHard() {
        ::kill(m_pid, SIGKILL);
        siginfo_t info{};
        ::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOWAIT);
    }

    void reap() {
        if (m_pid <= 0 || m_reaped) return;
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_reaped = true;
    }

    pid_t pid() const { return m_pid; }

private:
    static constexpr int kHangGuardMs = 20000;

    void closeInput() {
        if (m_in >= 0) ::close(m_in);
        m_in = -1;
    }

    pid_t m_pid = -1;
    int m_in = -1;
    int m_out = -1;
    bool m_reaped = false;
    std::string m_buffer;
};

}  // namespace quizora::testing
