/*
 * Checks the port text typed by the user and moves the listener to that port. Problems are
 * reported through Messages. The returned PortChange says what the port field shows, whether
 * settings are saved and where the focus goes. When the new port cannot be opened, the listener
 * goes back to the old port in its old open or closed state.
 */
#include "exchange/tcp_port.h"

#include "cp1251.h"
#include "text_util.h"

namespace quizora::srv {

PortChange changePort(TcpListener& listener, std::string_view text, bool mayChange,
                      Messages& messages) {
    PortChange result;
    // The old port is read before anything closes, so a rollback can use it, and every early
    // return leaves the field showing it.
    const int oldPort = listener.port();
    result.fieldText = std::to_string(oldPort);
    if (!mayChange) {
        messages.error(std::string(
            "Чтобы измененить номер порта, закройте все копии программы и запустите единственный "
            "экземпляр."_cp));
        return result;
    }
    auto number = parseInt(text);
    if (!number) {
        messages.error(std::string("Неверный номер порта "_cp) + std::string(text));
        result.focus = PortChange::Focus::PortField;
        return result;
    }
    // Text that parses but lies outside the range, such as "0" or "70000", stops here; text that
    // does not parse, such as "abc", stops above.
    if (*number < 1 || *number > 65535) {
        messages.error(std::string("Неверный номер порта "_cp) + std::string(text) +
                       std::string(". Номер порта должен лежать в диапазоне 1-65535."_cp));
        result.focus = PortChange::Focus::PortField;
        return result;
    }

    // The earlier state chooses the rollback. An open listener reopens on the old port, while a
    // closed one only gets the old port remembered, so a failed change never leaves open a
    // listener that was closed.
    const bool wasOpen = listener.isOpen();
    listener.close();
    if (listener.open(*number)) {
        result.fieldText = std::to_string(*number);
    } else {
        messages.error(std::string("Не удалось открыть TCP-соединение (порт "_cp) +
                       std::to_string(*number) + ").");
        if (wasOpen)
            listener.open(oldPort);
        else
            listener.setPort(oldPort);
    }
    // The settings are saved and the focus moves after a success and also after a failed open that
    // was rolled back.
    result.saveSettings = true;
    result.focus = PortChange::Focus::StartButton;
    return result;
}

}  // namespace quizora::srv
