/*
 * Keeps the one place where guarded handlers report a caught exception, and shows the step's name
 * there in an information box.
 */
#include "guarded.h"

#include <string>

#include "cp1251.h"

namespace quizora::cln {

namespace {
Messages* g_messages = nullptr;
}

void setGuardMessages(Messages* messages) {
    g_messages = messages;
}

void reportStepFailure(std::string_view step) {
    // With no box target set, a failure passes silently.
    if (!g_messages) return;
    try {
        g_messages->info(std::string("Ошибка в "_cp) + std::string(step));
    } catch (...) {
        // Nothing more can be said.
    }
}

}  // namespace quizora::cln
