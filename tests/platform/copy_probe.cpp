// A stand-in server copy or station for the tests: takes commands from
// stdin, one a line, and answers each with one line on stdout. The runtime
// folder is the only argument.

#include <unistd.h>

#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "hex_text.h"
#include "messages.h"
#include "platform/named_lock.h"
#include "platform/server_copies.h"
#include "platform/single_station.h"

using namespace quizora;
using namespace quizora::platform;
using quizora::testing::fromHex;
using quizora::testing::toHex;

namespace {

// Guards stdout so that each say() writes one whole line. std::endl flushes it, so the test reads
// it over the pipe at once.
std::mutex g_out;

void say(const std::string& line) {
    std::lock_guard lock(g_out);
    std::cout << line << std::endl;
}

// Boxes go to stderr, so that answers stay one line each.
class StderrMessages : public Messages {
public:
    void error(const std::string& text) override { std::cerr << "error " << toHex(text) << "\n"; }
    void warning(const std::string& text) override {
        std::cerr << "warning " << toHex(text) << "\n";
    }
    void info(const std::string& text) override { std::cerr << "info " << toHex(text) << "\n"; }
    // Questions get the negative answer at once, so no code path waits for a person.
    bool ask(const std::string&) override { return false; }
    Reply askCancel(const std::string&) override { return Reply::No; }
};

// Maps each add result to the word the tests compare. "?" is returned only for a value outside the
// four.
const char* addResult(ActiveTestsTable::AddResult r) {
    switch (r) {
        case ActiveTestsTable::AddResult::Added:
            return "added";
        case ActiveTestsTable::AddResult::TimedOut:
            return "timedout";
        case ActiveTestsTable::AddResult::TooLong:
            return "toolong";
        case ActiveTestsTable::AddResult::Failed:
            return "failed";
    }
    return "?";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: copy_probe RUNTIME_DIR\n";
        return 2;
    }
    const std::string dir = argv[1];
    StderrMessages messages;
    // No number is taken until the "instance" command.
    InstanceNumber instance(dir);
    // Created only by "join". The role, list, add, remove, read, close and tick commands
    // dereference it, so they need a join first.
    std::unique_ptr<ServerCopies> copies;
    // Locks taken by "hold" live in this vector until the probe exits, so they stay held between
    // commands.
    std::vector<NamedLock> held;
    SingleStation station(dir, messages);

    std::string line;
    while (std::getline(std::cin, line)) {
        // The command runs up to the first space, and the argument is everything after that space,
        // or empty when there is none.
        const std::string cmd = line.substr(0, line.find(' '));
        const std::string arg = line.size() > cmd.size() ? line.substr(cmd.size() + 1) : "";
        if (cmd == "pid") {
            say(std::to_string(::getpid()));
        } else if (cmd == "instance") {
            say(instance.take(messages) ? std::to_string(instance.value()) : "fail");
        } else if (cmd == "join") {
            // Uses the number taken by "instance", so that command must come first. A repeated
            // join replaces the earlier object.
            copies = std::make_unique<ServerCopies>(dir, instance.value(), messages);
            // "fail" when join fails, "joined" when it succeeds and the copy counts as joined, and
            // "out" when it succeeds without that.
            say(!copies->join() ? "fail" : copies->joined() ? "joined" : "out");
        } else if (cmd == "role") {
            say(std::string(roleName(copies->role())));
        } else if (cmd == "list") {
            say("text " + toHex(copies->copyList()));
        } else if (cmd == "add") {
            // The entry comes as hex, so bytes such as line ends and '|' survive the one-line
            // command.
            say(addResult(copies->table().add(fromHex(arg))));
        } else if (cmd == "remove") {
            say(copies->table().removeOwn() ? "removed" : "notfound");
        } else if (cmd == "read") {
            say("text " + toHex(copies->table().readAll()));
        } else if (cmd == "close") {
            // "hide" when the copy must hide and wait for the others, "close" otherwise.
            say(copies->closeRequested() == ServerCopies::CloseDecision::HideAndWait ? "hide"
                                                                                     : "close");
        } else if (cmd == "tick") {
            say(copies->tick() ? "close" : "wait");
        } else if (cmd == "hold") {
            held.emplace_back(dir + "/" + arg);
            // Reports whether this process got the named lock at once or found it held elsewhere.
            say(held.back().tryLock() == LockResult::Acquired ? "held" : "busy");
        } else if (cmd == "station") {
            std::string warning;
            // A "raised" line from the callback is a line of its own, which a test reads with
            // readLine apart from the sole or second answer.
            if (station.check([] { say("raised"); }, &warning))
                say("sole");
            else
                say("second " + toHex(warning));
        } else {
            say("?");
        }
    }
    return 0;
}
