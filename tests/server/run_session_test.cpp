// A network run driven as the teacher drives it, with a station writing real
// files through the exchange layer.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "../temp_dir.h"
#include "active_tests.h"
#include "archive/answer_log_view.h"
#include "archive/archive.h"
#include "archive/archive_search.h"
#include "catalog/catalog.h"
#include "cp1251.h"
#include "exchange/station_exchange.h"
#include "exchange/tcp_commands.h"
#include "exchange_names.h"
#include "file_util.h"
#include "key_xor_crypt.h"
#include "line_mask.h"
#include "quest.h"
#include "registration/test_list.h"
#include "selection/question_selection.h"
#include "selection/run_question_list.h"
#include "session/run_session.h"
#include "settings/server_settings.h"
#include "text_util.h"

using namespace quizora;
using namespace quizora::srv;
using quizora::testing::TempDir;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

// Turns _cp literals into std::string so they compare with and concatenate to the strings the code
// returns.
std::string str(std::string_view v) {
    return std::string(v);
}

// The catalog needs these two: the editor declines every edit, and the new-test dialog is always
// cancelled.
struct NoEditor : QuestionEditor {
    std::optional<TQuest> edit(const TQuest&, const std::string&) override { return std::nullopt; }
};
struct NoDialog : NewTestDialog {
    bool show(NewTestFields&) override { return false; }
};

class RunFixture : public ::testing::Test {
protected:
    // Each test copies the bundled sample tests into a fresh root and creates the data folder. The
    // recorder answers questions with yes by default.
    void SetUp() override {
        std::filesystem::copy(std::string(QUIZORA_SOURCE_DIR) + "/resources/sample-tests",
                              m_dir.path() + "root", std::filesystem::copy_options::recursive);
        std::filesystem::create_directory(m_dir.path() + "data");
        m_messages.defaultAnswer = true;
        // The copied root is the only recent root, so scanning it opens its first test.
        m_roots.append({m_dir.path() + "root/", false});
    }

    RunEnvironment environment() {
        // The exchange folder, the data folder and fixed clocks all point into the temp folder.
        // The fixed start clock names the stored web page and the archive tag, so the tests can
        // look for them exactly.
        RunEnvironment env{m_pacer, m_messages, m_table, nullptr, m_random};
        env.exchangeDir = m_dir.path() + "net/";
        env.exchangeKey = exchangeKey();
        env.dataFolder = m_dir.path() + "data/";
        env.reportClock = [] { return std::string("16.12.2026   11:00:00"); };
        env.startClock = [] { return std::string("2026-12-16_10-45-00"); };
        return env;
    }

    std::string net(const std::string& name) const { return m_dir.path() + "net/" + name; }

    TempDir m_dir;
    VirtualPacer m_pacer;
    RecordingMessages m_messages;
    LocalTestTable m_table;
    StdRandom m_random{7};
    RecentRoots m_roots;
    NoEditor m_editor;
    NoDialog m_dialog;
};

}  // namespace

TEST_F(RunFixture, FromTheCatalogToTheResultsDatabase) {
    // The teacher opens the root (the first test opens), removes the last
    // question and moves the first one down.
    Catalog catalog(m_roots, m_messages, m_editor, m_dialog);
    catalog.scanRoot();
    ASSERT_TRUE(catalog.openTest());
    const OpenTest open = *catalog.openTest();
    EXPECT_EQ(open.folder, "01-arifmetika");
    const int before = static_cast<int>(catalog.questions().size());
    // Selecting the last question and deleting it leaves before - 1 questions. Selecting the first
    // and moving it down changes the order, and savePendingOrder keeps that order for the run.
    catalog.press(before - 1, {});
    ASSERT_TRUE(catalog.deleteQuestions());
    catalog.press(0, {});
    catalog.moveDown();
    catalog.savePendingOrder();
    const int total = before - 1;
    ASSERT_EQ(static_cast<int>(catalog.questions().size()), total);

    SelectionPanel panel;
    // The panel's count starts at the test's size, so every remaining question is sent.
    panel.setUpForTest(total, 0, open.minutes);
    ASSERT_EQ(panel.count(), total);

    RunEnvironment env = environment();
    RunRequest request;
    request.session = 0;
    request.testDir = open.dir;
    request.title = open.title;
    request.runTitle = open.entry.text;
    request.minutes = panel.minutes();
    request.questionCount = panel.count();
    // The first value is the number of later uses; the package's first line below shows the
    // resulting word.
    request.restrictions = Restrictions::fromValues(2, true, true, true, false);
    request.fullArchive = true;
    request.archiveDir = m_dir.path() + "data/DB/";
    request.xlsArchive = true;
    request.xlsDir = m_dir.path() + "data/DBXLS/";
    m_messages.entries.clear();
    // Starting publishes srvready.0 in the exchange folder and adds one entry to the local
    // active-tests table. Session 0 appears as the ".0" suffix on exchange files.
    auto run = RunSession::start(env, request);
    ASSERT_TRUE(run);
    EXPECT_EQ(run->caption(), str("Quizora Server: сессия 0"_cp));
    EXPECT_EQ(run->resultsTabCaption(), str("Арифметика («5» = 95 баллов)"_cp));
    EXPECT_TRUE(fileExists(net("srvready.0")));
    EXPECT_EQ(parseActiveTests(m_table.readAll()).size(), 1u);

    // A station finds the run and registers.
    VirtualPacer stationPacer;
    RecordingMessages stationMessages;
    // The station uses the same folder and key as the server, so the files it writes are what
    // run->poll() reads.
    cln::DirStationExchange station(env.exchangeDir, "WORK1@100", exchangeKey(), stationPacer,
                                    stationMessages);
    cln::Announcement announcement;
    ASSERT_EQ(station.readAnnouncement(0, announcement), 0);
    EXPECT_EQ(announcement.title, str("Арифметика"_cp));
    ASSERT_TRUE(station.sendRegistration(0, str("Иванов"_cp), announcement));
    // Polling picks up the registration. It is listed as the station name, a colon and the pupil's
    // name.
    run->poll();
    EXPECT_THAT(run->registrations(), ElementsAre(str("WORK1@100: Иванов"_cp)));

    // "Начать тест".
    ASSERT_TRUE(run->startTest([&] {
        return buildSingleTestList(open.dir, open.title, panel, true, m_random, m_messages);
    }));
    cln::TestPackage package;
    ASSERT_EQ(station.receivePackage(0, package), cln::PackageStatus::Ok);
    EXPECT_EQ(package.marksLine, "0|5|95");
    // 2 later uses, strict, total and mark shown, both boxes greyed.
    EXPECT_EQ(package.lines[0], std::to_string(2 + 256 + 512 + 1024 + 2 * 4096 + 2 * 16384));
    EXPECT_EQ(package.lines[1], "<?>" + std::to_string(total));
    ASSERT_EQ(static_cast<int>(package.lines.size()), 2 + total);
    // After the restriction word and the marker line, each scrambled line holds one question. Its
    // text begins with its position and a dot, and any picture it names was copied to the exchange
    // folder with the ".0" suffix.
    for (int i = 0; i < total; ++i) {
        auto quest = TQuest::fromLine(unscrambleLine(package.lines[2 + i]));
        ASSERT_TRUE(quest);
        EXPECT_TRUE(startsWith(quest->Text, std::to_string(i) + ".")) << quest->Text;
        EXPECT_EQ(quest->Text.find("%%"), std::string::npos);  // variables substituted
        if (!quest->Picture.empty()) {
            EXPECT_TRUE(fileExists(net(quest->Picture + ".0")));
        }
    }
    EXPECT_EQ(run->values().questionTexts.size(), static_cast<std::size_t>(total));

    // The pupil answers; the server shows him working, then finished.
    const std::string res = "WORK1@100.res.0";
    // A record with a name, a time and one value shows the pupil as working: object 0. The crash
    // protocol file exists while the run is open.
    ASSERT_TRUE(station.sendRecord(res, {str("Иванов"_cp), "00:40", "100"}, announcement.code));
    run->poll();
    const ResultGrid& grid = run->monitor()->grid();
    ASSERT_EQ(grid.resultCount(), 1);
    EXPECT_EQ(grid.cell(0, 1), str("Иванов"_cp));
    EXPECT_EQ(grid.object(0, 1), 0);
    EXPECT_TRUE(fileExists(run->values().crashProtocolPath));

    std::vector<std::string> final = {str("Иванов"_cp), "02:10"};
    for (int i = 0; i < total; ++i) final.push_back("100");
    // The final record carries one value per question, followed by the answer log. After polling,
    // the object becomes 1 and the cell shows the score with the count of questions.
    ASSERT_TRUE(station.sendRecord(res + ".1804289383", final, announcement.code));
    ASSERT_TRUE(station.sendRecord(
        "WORK1@100.log.0.1804289383",
        {str("Арифметика"_cp), str("Иванов"_cp), run->values().questionTexts[0], "56"},
        announcement.code));
    run->poll();
    EXPECT_EQ(grid.object(0, 1), 1);
    EXPECT_EQ(grid.cell(2, 1),
              "100 (" + std::to_string(total) + str(" из "_cp) + std::to_string(total) + ")");

    // Closing stores the results and cleans up.
    ASSERT_TRUE(run->close());
    const std::string db = readFile(m_dir.path() + "data/alltests").value_or("");
    EXPECT_THAT(db, HasSubstr(str("Арифметика (01-arifmetika)"_cp)));
    EXPECT_THAT(db, HasSubstr(str("Иванов    100% ("_cp)));
    EXPECT_THAT(db, HasSubstr("@2026-12-16_10-45-00 "));  // stored with the full archive
    // The web page and the workbook went to their folders.
    EXPECT_EQ(run->storedWebPage(), m_dir.path() + "data/DB/2026-12-16_10-45-00.html");
    EXPECT_THAT(readFile(run->storedWebPage()).value_or(""), HasSubstr("Иванов"));
    ASSERT_FALSE(run->storedWorkbook().empty());
    EXPECT_TRUE(fileExists(run->storedWorkbook()));

    // The archive finds the pupil by name, by test and by the storing date.
    auto archive = ArchiveFile::load(m_dir.path() + "data/alltests");
    ASSERT_TRUE(archive);
    // A lower-case name still finds the pupil. The test query takes from/to as numeric dates, and
    // a to of nullopt leaves the end of the span open.
    ArchiveQuery byName;
    byName.name = str("иванов"_cp);
    auto hits = searchArchive(archive->lines(), byName);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].data.score, 100);
    EXPECT_EQ(hits[0].data.date, "16.12.2026");
    ArchiveQuery byTest;
    byTest.test = str("Арифметика"_cp);
    byTest.from = 20261216;
    byTest.to = 20261216;
    EXPECT_EQ(searchArchive(archive->lines(), byTest).size(), 1u);
    byTest.from = 20261217;
    byTest.to = std::nullopt;
    EXPECT_TRUE(searchArchive(archive->lines(), byTest).empty());
    EXPECT_FALSE(fileExists(run->values().crashProtocolPath));
    EXPECT_THAT(listDir(m_dir.path() + "net", false), IsEmpty());
    EXPECT_EQ(m_table.readAll(), "");
}

// "Прекратить регистрацию" over TCP: no new station may join, while the
// registered ones still get the package and its pictures and send records.
TEST_F(RunFixture, StoppedRegistrationStillServesTheRunOverTcp) {
    const std::string testDir = m_dir.path() + "root/02-geografiya/";
    RunEnvironment env = environment();
    RunRequest request;
    request.testDir = testDir;
    request.title = str("География"_cp);
    request.questionCount = 4;
    // With stopRegistration set, startTest removes srvready.0 and LIST then reports nothing. Files
    // already in the exchange folder are still served.
    request.restrictions.stopRegistration = true;
    auto run = RunSession::start(env, request);
    ASSERT_TRUE(run);

    // The command context reads the exchange folder and the local table. LIST therefore follows
    // the table, and FGET/FPUT/FDEL act on the folder.
    CommandContext tcp{env.exchangeDir, [&] { return m_table.readAll(); }};
    auto reply = [&](const std::string& request) { return runCommand(request, tcp).body; };
    EXPECT_EQ(cln::entriesFromListReply(reply("LIST")).size(), 1u);

    SelectionPanel panel;
    panel.setUpForTest(6, 0, 10);
    ASSERT_TRUE(run->startTest([&] {
        return buildSingleTestList(testDir, request.title, panel, false, m_random, m_messages);
    }));

    EXPECT_FALSE(fileExists(net("srvready.0")));
    EXPECT_THAT(cln::entriesFromListReply(reply("LIST")), IsEmpty());
    // value_or("?") makes a missing file fail the comparison instead of matching an empty body.
    EXPECT_EQ(reply("FGETtest.0"), "FILE" + readFile(net("test.0")).value_or("?"));
    std::vector<std::string> media;
    for (const auto& name : listDir(m_dir.path() + "net", false))
        if (endsWith(name, ".jpg.0") || endsWith(name, ".gif.0")) media.push_back(name);
    ASSERT_FALSE(media.empty());
    for (const auto& name : media)
        EXPECT_EQ(reply("FGET" + name), "FILE" + readFile(net(name)).value_or("?")) << name;
    // FPUT and FDEL answer with their own command name.
    EXPECT_EQ(reply("FPUTWORK1@100.res.0|record"), "FPUT");
    EXPECT_EQ(reply("FDELWORK1@100.res.0"), "FDEL");

    // Once the run is over nothing of it is served.
    ASSERT_TRUE(run->close());
    // After close, the folder is emptied, so FGET answers NOFL.
    EXPECT_EQ(reply("FGETtest.0"), "NOFL");
    EXPECT_EQ(m_table.readAll(), "");
}

// The full-archive button of the registration page decides whether the
// run's web page is written; a pupil whose answer log cannot be read is
// left off the page with the answer-log view's message.
TEST_F(RunFixture, FullArchiveButtonDecidesTheWebPage) {
    const std::string testDir = m_dir.path() + "root/04-informatika/";
    for (bool on : {true, false}) {
        SCOPED_TRACE(on);
        RunEnvironment env = environment();
        RunRequest request;
        request.testDir = testDir;
        request.title = str("Информатика"_cp);
        request.runTitle = str("Информатика (04-informatika)"_cp);
        request.questionCount = 2;
        // Starting from the opposite setting means setFullArchive really changes the value in each
        // round.
        request.fullArchive = !on;  // the setting the button starts from
        request.archiveDir = m_dir.path() + "data/DB/";
        auto run = RunSession::start(env, request);
        ASSERT_TRUE(run);
        EXPECT_EQ(run->fullArchive(), !on);
        run->setFullArchive(on);

        SelectionPanel panel;
        panel.setUpForTest(6, 2, 10);
        ASSERT_TRUE(run->startTest([&] {
            return buildSingleTestList(testDir, request.title, panel, true, m_random, m_messages);
        }));
        VirtualPacer stationPacer;
        RecordingMessages stationMessages;
        cln::DirStationExchange station(env.exchangeDir, "WORK1@100", exchangeKey(), stationPacer,
                                        stationMessages);
        const std::string code = run->values().code;
        struct Pupil {
            std::string name, prefix;
        };
        // Two pupils report through one station object, told apart by their file prefixes. Both
        // use the run's code so the server accepts the records.
        for (const Pupil& p : {Pupil{"Ivanov", "WORK1@100"}, Pupil{"Petrov", "WORK2@200"}}) {
            ASSERT_TRUE(
                station.sendRecord(p.prefix + ".res.0.77", {p.name, "01:00", "100", "50"}, code));
            ASSERT_TRUE(station.sendRecord(
                p.prefix + ".log.0.77",
                {"Informatika", p.name, run->values().questionTexts[0], "  1 - (-)"}, code));
        }
        // Petrov's answer log is damaged.
        std::string damaged = readFile(net("WORK2@200.log.0.77")).value_or("");
        // Flipping the low bit of the last byte damages Petrov's log, while his result record
        // stays readable. This is why the grid still holds two results.
        damaged.back() ^= 1;
        ASSERT_TRUE(writeFileAtomic(net("WORK2@200.log.0.77"), damaged));
        run->poll();
        ASSERT_EQ(run->monitor()->grid().resultCount(), 2);
        m_messages.entries.clear();
        ASSERT_TRUE(run->close());

        const std::string db = readFile(m_dir.path() + "data/alltests").value_or("");
        const std::string page = readFile(run->storedWebPage()).value_or("");
        if (on) {
            // With the button on, the page lists only Ivanov. The message after the close question
            // is the answer-log view's read error for Petrov's log, and the archive entry carries
            // the start tag.
            EXPECT_EQ(run->storedWebPage(), m_dir.path() + "data/DB/2026-12-16_10-45-00.html");
            EXPECT_THAT(page, HasSubstr("Ivanov (WORK1)"));
            EXPECT_THAT(page, ::testing::Not(HasSubstr("Petrov")));
            EXPECT_THAT(m_messages.texts(),
                        ElementsAre(::testing::_, answerLogReadError("WORK2@200.log.0.77")));
            EXPECT_THAT(db, HasSubstr("@2026-12-16_10-45-00 "));
        } else {
            // With the button off, no page is written, the only message is the close question, and
            // the archive entry has no "@" tag.
            EXPECT_EQ(run->storedWebPage(), "");
            EXPECT_THAT(m_messages.texts(), ::testing::SizeIs(1));  // only the close question
            EXPECT_THAT(db, HasSubstr(str("Информатика (04-informatika)"_cp)));
            EXPECT_THAT(db, ::testing::Not(HasSubstr("@")));
        }
        // Removing the archive means the next round's checks see only that round's entry.
        std::filesystem::remove(m_dir.path() + "data/alltests");
    }
    // Only the round with the button on wrote a page into DB.
    EXPECT_EQ(listDir(m_dir.path() + "data/DB", false).size(), 1u);
}

TEST_F(RunFixture, StartRefusalsAndClosingBeforeTheStart) {
    RunEnvironment env = environment();
    RunRequest request;
    request.testDir = m_dir.path() + "root/none/";
    request.title = "T";
    // A test folder without test.tst refuses the start and records the not-found message.
    EXPECT_FALSE(RunSession::start(env, request));
    EXPECT_EQ(
        m_messages.entries.back().text,
        str("Файл 'test.tst' с вопросами не найден в каталоге '"_cp) + request.testDir + "'.");

    request.testDir = m_dir.path() + "root/02-geografiya/";
    request.questionCount = 4;
    auto run = RunSession::start(env, request);
    ASSERT_TRUE(run);
    // Closing before the start asks for confirmation with No as the default. Answering no keeps
    // the run open.
    m_messages.answers = {false};
    EXPECT_FALSE(run->close());  // the teacher changes his mind
    EXPECT_EQ(
        m_messages.entries.back().text,
        str("Текущий тест будет завершен. Вы действительно хотите закрыть окно тестирования?"_cp));
    EXPECT_TRUE(m_messages.entries.back().noByDefault);
    m_messages.answers = {true};
    // With no results, closing writes no archive but still empties the exchange folder.
    EXPECT_TRUE(run->close());
    EXPECT_FALSE(fileExists(m_dir.path() + "data/alltests"));
    EXPECT_THAT(listDir(m_dir.path() + "net", false), IsEmpty());
}

TEST(Restrictions, WordOfTheDocumentedExamples) {
    Restrictions open = Restrictions::fromValues(-1, false, false, false, false);
    EXPECT_EQ(open.word(), 41215);

    Restrictions r = Restrictions::fromValues(3, true, true, true, false);
    r.stayOnTop = TriState::Off;
    r.fullScreen = TriState::Off;
    EXPECT_EQ(r.word(), 1795);
    EXPECT_EQ(r.maxLater(), 3);

    r.forbidLater = true;
    // forbidLater turns the limit to 0. Clearing limitLater gives -1 instead.
    EXPECT_EQ(r.maxLater(), 0);
    r.limitLater = false;
    EXPECT_EQ(r.maxLater(), -1);

    TriState box = TriState::Greyed;
    // Each click on a greyed box turns it on, and the next one turns it off.
    Restrictions::click(box);
    EXPECT_EQ(box, TriState::On);
    Restrictions::click(box);
    EXPECT_EQ(box, TriState::Off);
}

TEST(SessionPanel, NumbersWithAutoIncrementAndReset) {
    SessionPanel panel(1);
    // Without auto-increment, each take returns the same number.
    EXPECT_EQ(panel.takeSessionNumber(), 1);
    panel.toggle();
    EXPECT_TRUE(panel.noDelete());
    panel.setSessionNo(7);
    panel.setAutoIncrement(true);
    // With auto-increment, each take returns the number and then advances it.
    EXPECT_EQ(panel.takeSessionNumber(), 7);
    EXPECT_EQ(panel.takeSessionNumber(), 8);
    // Toggling back clears noDelete and auto-increment and resets the number to 1.
    panel.toggle();
    EXPECT_FALSE(panel.noDelete());
    EXPECT_FALSE(panel.autoIncrement());
    EXPECT_EQ(panel.sessionNo(), 1);
    EXPECT_EQ(panel.takeSessionNumber(), 1);
}
