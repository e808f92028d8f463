#pragma once
// The engines' message boxes as Qt boxes: Russian captions and buttons,
// over the active window, which steps down from staying on top while the
// box is open. Boxes asked for from another thread open on the window
// thread, and the caller waits for the answer.

#include "messages.h"

namespace quizora {

class QtMessages : public Messages {
public:
    void error(const std::string& text) override;
    void warning(const std::string& text) override;
    void info(const std::string& text) override;
    bool ask(const std::string& text) override;
    bool askDestructive(const std::string& text) override;
    Reply askCancel(const std::string& text) override;
};

}  // namespace quizora
