#pragma once
// Every handler of a window runs its work guarded: an exception never
// reaches the window toolkit. It is shown as an information box that names
// the step ("Ошибка в OKBtnClick"), and the window goes on.

#include <exception>
#include <string_view>

#include "messages.h"

namespace quizora::cln {

// Where the boxes go; the program sets it once (null: nowhere).
void setGuardMessages(Messages* messages);
void reportStepFailure(std::string_view step);

template <class F>
void guarded(std::string_view step, F&& work) {
    try {
        work();
    } catch (...) {
        reportStepFailure(step);
    }
}

}  // namespace quizora::cln
