/*
 * Checks changePort against a real TcpListener opened on a port the system chooses. The cases
 * cover refusal when this copy may not change the port, rejection of bad numbers, a successful
 * switch, and rollback when the new port is taken. Each test reads the returned PortChange (field
 * text, saveSettings and focus) and the recorded messages, then confirms through a station's LIST
 * which port answers.
 */
#include "exchange/tcp_port.h"

#include <gtest/gtest.h>

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>

#include "cp1251.h"
#include "exchange/tcp_station_client.h"

namespace quizora::srv {
namespace {

using asio::ip::tcp;

class TcpPortTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Port 0 lets the system choose, and m_oldPort is the port every rollback must leave in
        // place.
        ASSERT_TRUE(m_listener.open(0));
        m_oldPort = m_listener.port();
    }
    // A port that a listening socket of this test holds.
    int holdPort() {
        // The acceptor binds all IPv4 addresses on a free port and holds it until m_holder is
        // reset.
        m_holder = std::make_unique<tcp::acceptor>(m_io, tcp::endpoint(tcp::v4(), 0));
        return m_holder->local_endpoint().port();
    }
    bool answers(int port) {
        VirtualPacer pacer;
        // A fresh listener answers LIST with "~", so any other reply, or none, means nothing
        // serves that port.
        return cln::TcpStationClient("127.0.0.1", port, pacer).list() == "~";
    }

    TcpListener m_listener{ListenerHooks{}, {}};
    int m_oldPort = 0;
    RecordingMessages m_messages;
    // m_io is declared before m_holder, so the acceptor is destroyed first, while its io_context
    // still exists.
    asio::io_context m_io;
    std::unique_ptr<tcp::acceptor> m_holder;
};

TEST_F(TcpPortTest, OnlyTheSoleOrFirstCopyMayChangeIt) {
    // With false as the third argument, the port stays as it was, the listener stays open, and one
    // message explains why.
    auto r = changePort(m_listener, "4000", false, m_messages);
    EXPECT_EQ(m_messages.texts(),
              std::vector<std::string>{std::string(
                  "Чтобы измененить номер порта, закройте все копии программы и запустите "
                  "единственный экземпляр."_cp)});
    EXPECT_EQ(r.fieldText, std::to_string(m_oldPort));
    EXPECT_FALSE(r.saveSettings);
    EXPECT_EQ(r.focus, PortChange::Focus::Unchanged);
    EXPECT_EQ(m_listener.port(), m_oldPort);
    EXPECT_TRUE(m_listener.isOpen());
}

TEST_F(TcpPortTest, BadNumbersKeepTheOldPort) {
    const std::string_view notNumberText = "Неверный номер порта "_cp;
    const std::string_view rangeText = ". Номер порта должен лежать в диапазоне 1-65535."_cp;
    const std::string notNumber(notNumberText), range(rangeText);
    struct Case {
        std::string text, message;
    };
    // Empty text gives only the prefix. "99999999999" gets no range suffix, unlike "-1", "0",
    // "65536" and "70000", which parse as numbers outside 1-65535.
    const Case cases[] = {
        {"abc", notNumber + "abc"},
        {"", notNumber},
        {"99999999999", notNumber + "99999999999"},
        {"0", notNumber + "0" + range},
        {"70000", notNumber + "70000" + range},
        {"65536", notNumber + "65536" + range},
        {"-1", notNumber + "-1" + range},
    };
    for (const auto& c : cases) {
        m_messages.entries.clear();
        auto r = changePort(m_listener, c.text, true, m_messages);
        EXPECT_EQ(m_messages.texts(), std::vector<std::string>{c.message}) << c.text;
        EXPECT_EQ(m_messages.entries.at(0).kind, RecordingMessages::Entry::Error);
        EXPECT_EQ(r.fieldText, std::to_string(m_oldPort)) << c.text;
        EXPECT_FALSE(r.saveSettings) << c.text;
        EXPECT_EQ(r.focus, PortChange::Focus::PortField) << c.text;
    }
    EXPECT_EQ(m_listener.port(), m_oldPort);
    EXPECT_TRUE(answers(m_oldPort));
}

TEST_F(TcpPortTest, NewPortIsOpened) {
    int port = holdPort();
    // Releasing the held port leaves a number that is most likely free for the listener.
    m_holder.reset();  // free again
    auto r = changePort(m_listener, std::to_string(port), true, m_messages);
    EXPECT_TRUE(m_messages.entries.empty());
    EXPECT_EQ(r.fieldText, std::to_string(port));
    EXPECT_TRUE(r.saveSettings);
    EXPECT_EQ(r.focus, PortChange::Focus::StartButton);
    EXPECT_EQ(m_listener.port(), port);
    EXPECT_TRUE(answers(port));
}

TEST_F(TcpPortTest, PortHeldByAnotherProgramRollsBack) {
    const int held = holdPort();
    // m_holder keeps this port bound, so opening it fails; the listener reopens on m_oldPort, and
    // saveSettings is still true.
    auto r = changePort(m_listener, std::to_string(held), true, m_messages);
    EXPECT_EQ(m_messages.texts(),
              std::vector<std::string>{std::string("Не удалось открыть TCP-соединение (порт "_cp) +
                                       std::to_string(held) + ")."});
    EXPECT_EQ(r.fieldText, std::to_string(m_oldPort));
    EXPECT_TRUE(r.saveSettings);
    EXPECT_EQ(r.focus, PortChange::Focus::StartButton);
    EXPECT_TRUE(m_listener.isOpen());
    EXPECT_EQ(m_listener.port(), m_oldPort);
    EXPECT_TRUE(answers(m_oldPort));
}

// A closed listener set to kDefaultTcpPort stays closed after the failed change, and the field
// text shows kDefaultTcpPort.
TEST_F(TcpPortTest, ClosedListenerStaysClosedOnRollback) {
    m_listener.close();
    m_listener.setPort(kDefaultTcpPort);
    const int held = holdPort();
    auto r = changePort(m_listener, std::to_string(held), true, m_messages);
    EXPECT_EQ(m_messages.entries.size(), 1u);
    EXPECT_EQ(r.fieldText, std::to_string(kDefaultTcpPort));
    EXPECT_FALSE(m_listener.isOpen());
    EXPECT_EQ(m_listener.port(), kDefaultTcpPort);
}

}  // namespace
}  // namespace quizora::srv
