// The session window's poll keeps what it read from records and logs that
// have not changed. Over a whole run, step by step, it must show exactly what
// a poll that reads everything afresh shows.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "../temp_dir.h"
#include "active_tests.h"
#include "cp1251.h"
#include "file_stamp.h"
#include "key_xor_crypt.h"
#include "messages.h"
#include "pacer.h"
#include "results/result_monitor.h"
#include "session/run_values.h"

using namespace quizora;
using namespace quizora::srv;
using quizora::testing::TempDir;

namespace {

constexpr int kSession = 4;
constexpr int kQuestions = 3;
const std::string kCode = "\x21\x32\x43\x54\x65\x76\x17\x28\x39\x4A";

std::string questionText(int i) {
    return std::to_string(i) + ".Q" + std::to_string(i);
}

// The engine of one session window over the folder.
struct Window {
    explicit Window(const std::string& dir, bool keepNothing)
        : exchange(dir, kSession, exchangeKey(), pacer, messages, table, nullptr) {
        run.session = kSession;
        run.code = kCode;
        run.questionCount = kQuestions;
        std::vector<std::string> lines;
        for (int q = 0; q < kQuestions; ++q) {
            run.questionTexts.push_back(questionText(q));
            lines.push_back(questionText(q) + "|||1|2|A|1|B|0|");
        }
        monitor = std::make_unique<ResultMonitor>(exchange, run, messages);
        monitor->start(lines);
        if (!keepNothing) {
            // Trust every stamp at once, so that only the stamps decide.
            monitor->collector().cache().setSettleTime(0);
            monitor->analysis().cache().setSettleTime(0);
        }
    }

    VirtualPacer pacer;
    RecordingMessages messages;
    LocalTestTable table;
    ServerExchange exchange;
    RunValues run;
    std::unique_ptr<ResultMonitor> monitor;
};

// What the window shows: the grid, the results and the analysis.
struct Shown {
    std::vector<std::string> cells;
    std::vector<ResultEntry> results;
    std::vector<std::string> analysis;

    bool operator==(const Shown&) const = default;
};

Shown shownBy(ResultMonitor& m) {
    Shown s;
    s.results = m.results();
    const ResultGrid& grid = m.grid();
    for (int row = 0; row <= grid.resultCount(); ++row)
        for (int col = 0; col < 4; ++col) s.cells.push_back(grid.cell(col, row));
    for (const auto& q : m.analysis().questions())
        s.analysis.push_back(q.text + "|" + std::to_string(q.data.total) + "|" +
                             std::to_string(q.data.count) + "|" + q.data.byComputer + "|" +
                             q.data.byPupil);
    return s;
}

class IncrementalPoll : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return m_dir.file(name); }

    // A station's record and log: one point line and one answer block per
    // entry of `points`.
    void write(const std::string& prefix, const std::string& pupil, const std::vector<int>& points,
               const std::string& suffix = "") {
        std::vector<std::string> record{pupil, "01:0" + std::to_string(points.size())};
        std::vector<std::string> log{"Test", pupil};
        for (std::size_t q = 0; q < points.size(); ++q) {
            record.push_back(points[q] < 10 ? "00" + std::to_string(points[q])
                                            : std::to_string(points[q]));
            log.push_back(questionText(static_cast<int>(q)));
            log.push_back(points[q] > 0 ? "  + (+)  A" : "  - (+)  A");
            log.push_back(points[q] > 0 ? "  - (-)  B" : "  + (-)  B");
        }
        const std::string n = std::to_string(kSession) + suffix;
        writeEncipheredFile(keyFromSessionCode(kCode), kCode, record, path(prefix + ".res." + n),
                            nullptr);
        writeEncipheredFile(keyFromSessionCode(kCode), kCode, log, path(prefix + ".log." + n),
                            nullptr);
    }

    // Rewrites a file through a rename with new bytes of the same size and
    // gives it back its modification time: a station that answered again
    // within the same second.
    void replaceKeepingSizeAndTime(const std::string& name, const std::string& pupil,
                                   const std::vector<int>& points) {
        const FileStamp before = *fileStamp(path(name));
        TempDir other;
        const std::string kind = name.find(".res.") != std::string::npos ? ".res." : ".log.";
        std::vector<std::string> lines;
        if (kind == ".res.") {
            lines = {pupil, "01:0" + std::to_string(points.size())};
            for (int p : points)
                lines.push_back(p < 10 ? "00" + std::to_string(p) : std::to_string(p));
        } else {
            lines = {"Test", pupil};
            for (std::size_t q = 0; q < points.size(); ++q) {
                lines.push_back(questionText(static_cast<int>(q)));
                lines.push_back(points[q] > 0 ? "  + (+)  A" : "  - (+)  A");
                lines.push_back(points[q] > 0 ? "  - (-)  B" : "  + (-)  B");
            }
        }
        const std::string fresh = encipher(keyFromSessionCode(kCode), kCode, lines);
        ASSERT_EQ(static_cast<std::int64_t>(fresh.size()), before.size);
        other.write("x", fresh);
        std::filesystem::copy_file(other.file("x"), path(name + ".tmp"));
        ASSERT_EQ(std::rename(path(name + ".tmp").c_str(), path(name).c_str()), 0);
        timespec times[2];
        times[0].tv_sec = before.modifiedNs / 1'000'000'000;
        times[0].tv_nsec = before.modifiedNs % 1'000'000'000;
        times[1] = times[0];
        ASSERT_EQ(::utimensat(AT_FDCWD, path(name).c_str(), times, 0), 0);
        ASSERT_EQ(fileStamp(path(name))->modifiedNs, before.modifiedNs);
    }

    // One poll of the window that keeps what it read, and one of a window
    // that reads everything: both must show the same.
    void pollBoth(const char* step) {
        m_window.monitor->poll();
        Window fresh(m_dir.path(), true);
        fresh.monitor->poll();
        EXPECT_EQ(shownBy(*m_window.monitor), shownBy(*fresh.monitor)) << step;
        EXPECT_TRUE(m_window.messages.entries.empty()) << step;
    }
    std::size_t recordsRead() { return m_window.monitor->collector().cache().reads(); }
    std::size_t logsRead() { return m_window.monitor->analysis().cache().reads(); }

    TempDir m_dir;
    Window m_window{m_dir.path(), false};
};

}  // namespace

TEST_F(IncrementalPoll, ShowsWhatAFullReadShowsOverARun) {
    pollBoth("nobody yet");

    write("WORK1@100", "Ivanov", {100});
    write("WORK2@200", "Petrov", {0});
    pollBoth("first answers");
    EXPECT_EQ(m_window.monitor->results().size(), 2u);
    EXPECT_EQ(recordsRead(), 2u);

    pollBoth("nothing changed");
    EXPECT_EQ(recordsRead(), 0u);
    EXPECT_EQ(logsRead(), 0u);

    write("WORK1@100", "Ivanov", {100, 100});
    pollBoth("one station answered");
    EXPECT_EQ(recordsRead(), 1u);
    EXPECT_EQ(logsRead(), 1u);

    // Within the same second, same size, same modification time.
    replaceKeepingSizeAndTime("WORK2@200.res.4", "Petrov", {100});
    replaceKeepingSizeAndTime("WORK2@200.log.4", "Petrov", {100});
    pollBoth("rewritten under the same size and time");
    EXPECT_EQ(recordsRead(), 1u);
    EXPECT_EQ(m_window.monitor->analysis().questions()[0].data.total, 200);

    // The final records come before the interim ones go.
    write("WORK1@100", "Ivanov", {100, 100, 0}, ".1804289383");
    pollBoth("final beside interim");
    std::filesystem::remove(path("WORK1@100.res.4"));
    std::filesystem::remove(path("WORK1@100.log.4"));
    pollBoth("interim removed");
    EXPECT_EQ(recordsRead(), 0u);

    // A damaged record is left out until it reads again.
    write("WORK3@300", "Sidorov", {100});
    std::string damaged = m_dir.read("WORK3@300.res.4");
    damaged[12] ^= 0x40;
    m_dir.write("WORK3@300.res.4", damaged);
    pollBoth("damaged record");
    EXPECT_EQ(m_window.monitor->results().size(), 2u);
    write("WORK3@300", "Sidorov", {100});
    pollBoth("record repaired");
    EXPECT_EQ(m_window.monitor->results().size(), 3u);

    std::filesystem::remove(path("WORK2@200.log.4"));
    std::filesystem::remove(path("WORK2@200.res.4"));
    pollBoth("a station's files gone");
    EXPECT_EQ(m_window.monitor->results().size(), 2u);
}

// A log kept from an earlier question list counts for nothing in a new one.
TEST_F(IncrementalPoll, ANewQuestionListForgetsKeptCounts) {
    write("WORK1@100", "Ivanov", {100, 0});
    m_window.monitor->poll();
    EXPECT_EQ(m_window.monitor->analysis().questions()[0].data.count, 1);
    m_window.run.questionTexts = {"0.Other"};
    m_window.monitor->start({"0.Other|||1|2|A|1|B|0|"});
    m_window.monitor->poll();
    EXPECT_EQ(logsRead(), 1u);
    EXPECT_EQ(m_window.monitor->analysis().questions()[0].data.count, 0);
}
