#pragma once
// The message boxes an operation may show. Engines talk to this interface;
// windows implement it with real boxes, tools print, tests record.

#include <string>
#include <vector>

namespace quizora {

class Messages {
public:
    virtual ~Messages() = default;
    // An error box with one OK button.
    virtual void error(const std::string& text) = 0;
    // An information box.
    virtual void info(const std::string& text) = 0;
    // A warning box with Yes and No; true is Yes.
    virtual bool ask(const std::string& text) = 0;
};

// Remembers every box and answers questions from a script (then with
// the default answer).
class RecordingMessages : public Messages {
public:
    struct Entry {
        enum Kind { Error, Info, Question } kind;
        std::string text;
    };
    void error(const std::string& text) override { entries.push_back({Entry::Error, text}); }
    void info(const std::string& text) override { entries.push_back({Entry::Info, text}); }
    bool ask(const std::string& text) override {
        entries.push_back({Entry::Question, text});
        if (answers.empty()) return defaultAnswer;
        bool a = answers.front();
        answers.erase(answers.begin());
        return a;
    }
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const auto& e : entries) out.push_back(e.text);
        return out;
    }

    std::vector<Entry> entries;
    std::vector<bool> answers;
    bool defaultAnswer = false;
};

// Drops every box and answers No; for quiet callers.
class SilentMessages : public Messages {
public:
    void error(const std::string&) override {}
    void info(const std::string&) override {}
    bool ask(const std::string&) override { return false; }
};

}  // namespace quizora
