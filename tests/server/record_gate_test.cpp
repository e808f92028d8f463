// What stations may write over TCP: only their run's records, only for the
// station they registered, within their share of a disk that keeps room for
// the results.

#include "exchange/record_gate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "active_tests.h"
#include "exchange/tcp_commands.h"
#include "file_util.h"
#include "temp_dir.h"

namespace quizora::srv {
namespace {

const std::string kRunCode = "\x01\x7C\x7E\xFF\x10\x20\x30\x40\x50\x60";
const std::string kOldCode = "\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1A";

class RecordGateTest : public ::testing::Test {
protected:
    RecordGateTest() { makeGate({}); }

    void makeGate(GateSettings settings) {
        m_gate = std::make_unique<RecordGate>(
            settings, [this](const std::string& line) { m_problems.push_back(line); });
        m_table = formatActiveTest({3, kRunCode, "Geometry", 15});
    }

    // One request as the listener runs it for a station at `address`.
    std::string from(const std::string& address, const std::string& request) {
        CommandContext context;
        context.exchangeDir = m_dir.path();
        context.activeTests = [this] { return m_table; };
        context.gate = m_gate.get();
        context.peerAddress = address;
        return runCommand(request, context).body;
    }
    std::string put(const std::string& address, const std::string& name, const std::string& code,
                    std::size_t size = 40) {
        std::string data = code;
        data.resize(std::max(size, code.size()), 'r');
        return from(address, "FPUT" + name + "|" + data);
    }

    testing::TempDir m_dir;
    std::string m_table;
    std::unique_ptr<RecordGate> m_gate;
    std::vector<std::string> m_problems;
};

TEST_F(RecordGateTest, OnlyTheRunningRunsOwnRecordsAreTaken) {
    struct Case {
        const char* what;
        std::string name;
        std::string code;
        const char* reply;
    };
    const std::vector<Case> cases = {
        {"registration of the run", "PC1@100.cli.3", kRunCode, "FPUT"},
        {"result record of the run", "PC1@100.res.3", kRunCode, "FPUT"},
        {"final answer log of the run", "PC1@100.log.3.07", kRunCode, "FPUT"},
        {"info record of the run", "PC1@100.inf.3", kRunCode, "FPUT"},
        {"planted for a session not running", "PC1@100.res.4", kRunCode, "FERR"},
        {"forged or replayed under another code", "PC1@100.res.3.5", kOldCode, "FERR"},
        {"shorter than a code", "PC1@100.res.3.6", "\x01\x7C", "FERR"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(put("10.0.0.1", c.name, c.code, c.code.size() < 10 ? 2 : 40), c.reply) << c.what;
        EXPECT_EQ(m_dir.exists(c.name), std::string(c.reply) == "FPUT") << c.what;
    }
    // Each reason once for the address, however often it recurs.
    put("10.0.0.1", "PC1@100.res.4", kRunCode);
    put("10.0.0.1", "PC1@100.res.3.8", kOldCode);
    EXPECT_EQ(m_problems.size(), 2u);
}

TEST_F(RecordGateTest, ACrashedRunsKeptStationsGoOnUnderTheirCode) {
    // The teacher kept the crashed run's files: its registrations are there.
    m_dir.write("PC7@200.cli.3", kOldCode + "rest");
    EXPECT_EQ(put("10.0.0.7", "PC7@200.res.3.1", kOldCode), "FPUT");
    // Any other code is still not the run's.
    EXPECT_EQ(put("10.0.0.8", "PC8@300.res.3.1", "\x21\x22\x23\x24\x25\x26\x27\x28\x29\x2A"),
              "FERR");
}

TEST_F(RecordGateTest, AStationsFilesBelongToTheAddressThatRegisteredIt) {
    ASSERT_EQ(put("10.0.0.1", "PC1@100.cli.3", kRunCode), "FPUT");
    ASSERT_EQ(put("10.0.0.1", "PC1@100.res.3", kRunCode), "FPUT");
    // Another pupil's station may neither rewrite nor finish nor delete them.
    EXPECT_EQ(put("10.0.0.2", "PC1@100.cli.3", kRunCode), "FERR");
    EXPECT_EQ(put("10.0.0.2", "PC1@100.res.3", kRunCode), "FERR");
    EXPECT_EQ(put("10.0.0.2", "PC1@100.res.3.99", kRunCode), "FERR");
    EXPECT_EQ(from("10.0.0.2", "FDELPC1@100.res.3"), "FERR");
    EXPECT_TRUE(m_dir.exists("PC1@100.res.3"));
    EXPECT_FALSE(m_dir.exists("PC1@100.res.3.99"));
    // The station itself goes on as the protocol has it.
    EXPECT_EQ(from("10.0.0.1", "FDELPC1@100.res.3"), "FDEL");
    EXPECT_EQ(put("10.0.0.1", "PC1@100.res.3.99", kRunCode), "FPUT");

    // Behind address translation every station has one address and may
    // change it: binding is off there.
    makeGate({});
    m_gate->setBindStationAddress(false);
    EXPECT_EQ(put("10.0.0.2", "PC1@100.res.3", kRunCode), "FPUT");
}

TEST_F(RecordGateTest, OneAddressHoldsAtMostItsShare) {
    GateSettings small;
    small.stationQuota = 1000;
    makeGate(small);
    EXPECT_EQ(put("10.0.0.1", "PC1@100.log.3", kRunCode, 600), "FPUT");
    // Replacing a record counts it once.
    EXPECT_EQ(put("10.0.0.1", "PC1@100.log.3", kRunCode, 700), "FPUT");
    EXPECT_EQ(put("10.0.0.1", "PC1@100.res.3", kRunCode, 400), "FERR");
    // Other stations are not touched by it.
    EXPECT_EQ(put("10.0.0.2", "PC2@100.res.3", kRunCode, 900), "FPUT");
    // Space given back (the interim record deleted) is space to use again,
    // and so is a file the server removed meanwhile.
    EXPECT_EQ(from("10.0.0.1", "FDELPC1@100.log.3"), "FDEL");
    EXPECT_EQ(put("10.0.0.1", "PC1@100.res.3", kRunCode, 400), "FPUT");
    removeFile(m_dir.file("PC1@100.res.3"));
    EXPECT_EQ(put("10.0.0.1", "PC1@100.log.3.1", kRunCode, 900), "FPUT");
}

TEST_F(RecordGateTest, NothingIsWrittenIntoTheResultsReserve) {
    GateSettings greedy;
    greedy.freeSpaceReserve = std::uint64_t{1} << 62;  // more than any disk has
    makeGate(greedy);
    EXPECT_EQ(put("10.0.0.1", "PC1@100.res.3", kRunCode), "FERR");
    EXPECT_EQ(put("10.0.0.2", "PC2@100.res.3", kRunCode), "FERR");
    EXPECT_FALSE(m_dir.exists("PC1@100.res.3"));
    // One line for the disk, not one per station.
    ASSERT_EQ(m_problems.size(), 1u);
}

}  // namespace
}  // namespace quizora::srv
