#pragma once
// "Change the port" (Enter in the port field): checks the text, moves the
// listener to the new port and falls back to the old port and state when the
// new one cannot be opened.

#include <string>
#include <string_view>

#include "exchange/tcp_listener.h"
#include "messages.h"

namespace quizora::srv {

struct PortChange {
    enum class Focus {
        Unchanged,
        PortField,    // the field keeps the focus
        StartButton,  // "Сетевое тестирование"
    };
    // What the port field shows afterwards.
    std::string fieldText;
    bool saveSettings = false;
    Focus focus = Focus::Unchanged;
};

// `mayChange`: this copy is the sole or the first server copy.
PortChange changePort(TcpListener& listener, std::string_view text, bool mayChange,
                      Messages& messages);

}  // namespace quizora::srv
