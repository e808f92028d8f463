#pragma once
// The programs under test as child processes: the runner, the simulated
// stations, the tools. Each writes its output to a file, and the children
// of one test share a private runtime folder beside that file, so that runs
// of tests that go on at the same time never meet in the shared
// running-test table.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "file_util.h"

namespace quizora::testing {

// What waitForProcess gives for a child it had to kill at its bound.
inline constexpr int kProcessStalled = -1000;

inline pid_t spawnProcess(std::vector<std::string> argv, const std::string& output) {
    const std::string runtime = std::filesystem::path(output).parent_path().string() + "/run";
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        FILE* out = std::freopen(output.c_str(), "w", stdout);
        if (!out) ::_exit(126);
        ::dup2(::fileno(stdout), 2);
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    return pid;
}

// The exit code, or -signal for a child ended by one.
inline int exitCodeOf(int status) {
    if (WIFSIGNALED(status)) return -WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : kProcessStalled;
}

// The child's exit code once it has ended; nothing while it runs.
inline std::optional<int> exited(pid_t pid) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) != pid) return std::nullopt;
    return exitCodeOf(status);
}

// Waits for the child's end. One still running after `bound` is killed and
// counts as kProcessStalled, so that a stalled run fails with its logs
// instead of holding the test suite.
inline int waitForProcess(pid_t pid, std::chrono::seconds bound = std::chrono::seconds{300}) {
    const auto until = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < until) {
        if (auto code = exited(pid)) return *code;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return kProcessStalled;
}

inline std::string readText(const std::string& path) {
    return readFile(path).value_or("");
}

// The port a runner told port 0 reports in its log; empty when it never does.
inline std::string waitForPort(const std::string& log) {
    for (int i = 0; i < 300; ++i) {
        std::smatch m;
        const std::string text = readText(log);
        if (std::regex_search(text, m, std::regex(R"(TCP: порт (\d+))"))) return m[1];
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return {};
}

}  // namespace quizora::testing
