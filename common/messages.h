#pragma once
// The message boxes an operation may show. Engines talk to this interface;
// windows implement it with real boxes, tools print, tests record.

#include <string>
#include <vector>

namespace quizora {

// The button that closed a box with Yes, No and Cancel.
enum class Reply { Yes, No, Cancel };

class Messages {
public:
    virtual ~Messages() = default;
    // An error box with one OK button.
    virtual void error(const std::string& text) = 0;
    // A warning box with one OK button.
    virtual void warning(const std::string& text) = 0;
    // An information box.
    virtual void info(const std::string& text) = 0;
    // A warning box with Yes and No; true is Yes.
    virtual bool ask(const std::string& text) = 0;
    // As ask(), where Yes destroys work (gives up a test, deletes, replaces
    // a file): No is the default button, so a stray Enter keeps the work.
    virtual bool askDestructive(const std::string& text) { return ask(text); }
    // A question box with Yes, No and Cancel.
    virtual Reply askCancel(const std::string& text) = 0;
};

// Remembers every box with its kind and answers questions from a script
// (then with the default answer).
class RecordingMessages : public Messages {
public:
    struct Entry {
        enum Kind { Error, Warning, Info, Question, QuestionWithCancel } kind;
        std::string text;
        bool noByDefault = false;
    };
    void error(const std::string& text) override { entries.push_back({Entry::Error, text}); }
    void warning(const std::string& text) override { entries.push_back({Entry::Warning, text}); }
    void info(const std::string& text) override { entries.push_back({Entry::Info, text}); }
    bool ask(const std::string& text) override {
        entries.push_back({Entry::Question, text});
        return nextYesNo();
    }
    // Answered as ask() is, also where a test answers ask() its own way.
    bool askDestructive(const std::string& text) override {
        const bool answer = ask(text);
        entries.back().noByDefault = true;
        return answer;
    }
    // Takes the next of `choices`; with none scripted, the next Yes/No of
    // `answers` (then the default), so scripts written for ask() still hold.
    Reply askCancel(const std::string& text) override {
        entries.push_back({Entry::QuestionWithCancel, text});
        if (!choices.empty()) {
            Reply a = choices.front();
            choices.erase(choices.begin());
            return a;
        }
        return nextYesNo() ? Reply::Yes : Reply::No;
    }
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const auto& e : entries) out.push_back(e.text);
        return out;
    }
    std::vector<Entry::Kind> kinds() const {
        std::vector<Entry::Kind> out;
        for (const auto& e : entries) out.push_back(e.kind);
        return out;
    }

    std::vector<Entry> entries;
    std::vector<bool> answers;
    std::vector<Reply> choices;
    bool defaultAnswer = false;

private:
    bool nextYesNo() {
        if (answers.empty()) return defaultAnswer;
        bool a = answers.front();
        answers.erase(answers.begin());
        return a;
    }
};

// Drops every box and answers No; for quiet callers.
class SilentMessages : public Messages {
public:
    void error(const std::string&) override {}
    void warning(const std::string&) override {}
    void info(const std::string&) override {}
    bool ask(const std::string&) override { return false; }
    Reply askCancel(const std::string&) override { return Reply::No; }
};

}  // namespace quizora
