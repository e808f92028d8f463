// Registration against the real server engine: announcements and packages
// published by it in an exchange folder, or served by its TCP listener on
// loopback.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "../temp_dir.h"
#include "active_tests.h"
#include "cp1251.h"
#include "exchange/server_exchange.h"
#include "exchange/tcp_listener.h"
#include "exchange/tcp_station_client.h"
#include "exchange_names.h"
#include "file_util.h"
#include "key_xor_crypt.h"
#include "line_mask.h"
#include "registration/registration.h"

using namespace quizora;
using quizora::testing::TempDir;
using ::testing::Contains;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::IsSubsetOf;
using ::testing::UnorderedElementsAre;

namespace {

// Session code carried by announcements and packages; the setup's key is derived from it with
// keyFromSessionCode.
const std::string kCode = "\x21\x42\x63\x84\xA5\xC6\xE7\x08\x29\x4A";
// Station name given by the services' prefix callback. It begins the station's file names and the
// registration line the server reads back.
const std::string kPrefix = "WORK7@45296815";

std::string str(std::string_view v) {
    return std::string(v);
}

// Scrambles every line except "<?>" group markers, as in a package from the server, where markers
// stay readable and questions are masked. rfind at 0 is a prefix test.
std::vector<std::string> masked(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const auto& l : lines) out.push_back(l.rfind("<?>", 0) == 0 ? l : scrambleLine(l));
    return out;
}

// Counts what was asked of it and answers like ScriptedRandom.
class CountingRandom : public RandomSource {
public:
    explicit CountingRandom(std::vector<int> draws) : m_script(std::move(draws)) {}
    int below(int n) override {
        asked.push_back(n);
        return m_script.below(n);
    }
    std::vector<int> asked;

private:
    ScriptedRandom m_script;
};

}  // namespace

// ---- preparing the received question list ----

TEST(QuestionList, RestrictionWord) {
    // Fields follow Restriction: allowance, then four show flags, then stayOnTop and fullScreen.
    // 4095 sets only bits 0 to 11: the allowance of 255 and all four flags. 37119 is 0x90FF: the
    // low byte gives 255, and the bits above 11 give stayOnTop 1 and fullScreen 2. A word that is
    // not a number is read as 255.
    struct Case {
        const char* line;
        int word;
        cln::Restriction r;
    } cases[] = {
        // Unlimited "answer later", forced on top, full screen left to the
        // station, nothing shown.
        {"37119", 37119, {255, false, false, false, false, 1, 2}},
        {"3", 3, {3, false, false, false, false, 0, 0}},
        {"4095", 4095, {255, true, true, true, true, 0, 0}},
        {"abc", 255, {255, false, false, false, false, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ScriptedRandom random({0});
        // The word comes first in the package lines, followed by at least one masked question.
        auto list = cln::prepareQuestionList({c.line, scrambleLine("Q|||0|0|")}, false, random);
        EXPECT_EQ(list.restrictionWord, c.word);
        auto r = cln::Restriction::decode(list.restrictionWord);
        EXPECT_EQ(r.laterAllowance, c.r.laterAllowance);
        EXPECT_EQ(r.strict, c.r.strict);
        EXPECT_EQ(r.showResult, c.r.showResult);
        EXPECT_EQ(r.showMark, c.r.showMark);
        EXPECT_EQ(r.showCurrent, c.r.showCurrent);
        EXPECT_EQ(r.stayOnTop, c.r.stayOnTop);
        EXPECT_EQ(r.fullScreen, c.r.fullScreen);
    }
}

// stayOnTop and fullScreen are off when the word's value is 0, on when it is 1, and left to the
// station's own setting when it is 2. showResult always comes from the word. With word 3 full
// screen is off even though the station wants it.
TEST(QuestionList, WindowModesFromTheWordAndTheSettings) {
    cln::StationSettings own;
    own.fullScreen = true;
    own.stayOnTop = false;
    own.showResult = true;
    auto m = cln::testModes(cln::Restriction::decode(37119), own);
    EXPECT_TRUE(m.fullScreen);   // the station's own
    EXPECT_TRUE(m.stayOnTop);    // forced on
    EXPECT_FALSE(m.showResult);  // the word replaces the setting
    m = cln::testModes(cln::Restriction::decode(3), own);
    EXPECT_FALSE(m.fullScreen);
    EXPECT_FALSE(m.stayOnTop);
    own.fullScreen = false;
    // Bit 14 turns full screen on even though the station's setting is off, and bit 9 turns
    // showResult on.
    m = cln::testModes(cln::Restriction::decode((1 << 14) | (1 << 9)), own);
    EXPECT_TRUE(m.fullScreen);
    EXPECT_FALSE(m.stayOnTop);
    EXPECT_TRUE(m.showResult);
}

// "<?>N" keeps N of the lines up to the next marker, and all markers are dropped from the result.
// Lines before the first marker are always kept. A group is kept whole when N is at least its size
// or is not a number, and removed when N is 0. Each draw is the offset of the line to remove among
// the group's remaining lines.
TEST(QuestionList, GroupMarkers) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::vector<int> draws;
        std::vector<std::string> kept;
    } cases[] = {
        // The last group is thinned first: q5 goes (offset 1 of 2), then q1
        // (offset 0 of 3).
        {"two groups", {"<?>2", "q1", "q2", "q3", "<?>1", "q4", "q5"}, {1, 0}, {"q2", "q3", "q4"}},
        {"more than there are", {"<?>5", "q1", "q2", "q3"}, {0}, {"q1", "q2", "q3"}},
        {"not a number", {"<?>x", "q1", "q2"}, {0}, {"q1", "q2"}},
        {"none wanted", {"q0", "<?>0", "q1", "q2", "<?>1", "q3"}, {0}, {"q0", "q3"}},
        {"lines before any marker stay", {"q0", "<?>1", "q1", "q2"}, {0}, {"q0", "q2"}},
        {"only markers", {"<?>3", "<?>1"}, {0}, {}},
        {"empty group", {"<?>2", "<?>1", "q1"}, {0}, {"q1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // keepGroupShares works on masked lines, so the inputs and the expected lines are both
        // masked.
        auto lines = masked(c.lines);
        ScriptedRandom random(c.draws);
        cln::keepGroupShares(lines, random);
        EXPECT_EQ(lines, masked(c.kept));
    }
    // Whatever the draws: two of the first group and one of the second, in order.
    for (std::uint32_t seed = 0; seed < 50; ++seed) {
        StdRandom random(seed);
        auto lines = masked({"<?>2", "q1", "q2", "q3", "<?>1", "q4", "q5"});
        cln::keepGroupShares(lines, random);
        ASSERT_EQ(lines.size(), 3u);
        std::vector<std::string> plain;
        for (const auto& l : lines) plain.push_back(unscrambleLine(l));
        EXPECT_LT(plain[0], plain[1]);
        EXPECT_LE(plain[1], "q3");
        EXPECT_TRUE(plain[2] == "q4" || plain[2] == "q5");
    }
}

TEST(QuestionList, MarkersAreReadBeforeUnmasking) {
    // A question whose text starts like a marker is no marker on the wire.
    ScriptedRandom random({0});
    // The unmasked text of the third line starts with "<?>", but it is scrambled in the list and
    // so is not a marker. The real "<?>1" keeps one of the two questions, and draw 0 removes the
    // first.
    auto list = cln::prepareQuestionList(
        {"255", "<?>1", scrambleLine("<?>1 tricky|||0|0|"), scrambleLine("plain|||0|0|")}, false,
        random);
    EXPECT_THAT(list.questions, ElementsAre("plain|||0|0|"));
}

TEST(QuestionList, ShuffleIs200ExchangesOfPositionsBelow1000ModCount) {
    // 5 mod 3 = 2 and 7 mod 3 = 1 are exchanged; every later draw is 7, and
    // an exchange of a position with itself changes nothing.
    CountingRandom random({5, 7});
    auto list = cln::prepareQuestionList(
        {"255", scrambleLine("a"), scrambleLine("b"), scrambleLine("c")}, true, random);
    // Draws 5 and 7 are taken mod 3, giving positions 2 and 1, so b and c are exchanged.
    EXPECT_THAT(list.questions, ElementsAre("a", "c", "b"));
    // 200 exchanges of two draws each make 400 draws, each below 1000.
    EXPECT_EQ(random.asked, std::vector<int>(400, 1000));

    CountingRandom unused({5, 7});
    list = cln::prepareQuestionList(
        {"255", "<?>2", scrambleLine("a"), scrambleLine("b"), scrambleLine("c")}, false, unused);
    // Without shuffling the server's order stays (after the group's draw).
    EXPECT_THAT(list.questions, ElementsAre("a", "b"));
    // Without shuffling the only draw is the group's one draw below 3, and it removes c.
    EXPECT_EQ(unused.asked, std::vector<int>{3});
}

// A group of 200000 lines is cut to 10; the test's own running time shows that thinning stays
// quick.
TEST(QuestionList, LargeGroupIsThinnedQuickly) {
    std::vector<std::string> lines = {"<?>10"};
    for (int i = 0; i < 200000; ++i) lines.push_back(scrambleLine("q" + std::to_string(i)));
    StdRandom random(7);
    cln::keepGroupShares(lines, random);
    EXPECT_EQ(lines.size(), 10u);
}

TEST(RegistrationWindow, FullScreenShift) {
    EXPECT_EQ(cln::fullScreenShift(1920, 1080).dx, 613);
    EXPECT_EQ(cln::fullScreenShift(1920, 1080).dy, 485);
    // A negative shift is truncated toward zero, as C++ integer division does, not rounded down.
    EXPECT_EQ(cln::fullScreenShift(600, 100).dx, -46);  // truncated toward zero
}

// ---- registration against a server ----

namespace {

// Every Registering test runs twice: over the exchange folder, and over the TCP listener on
// loopback.
enum class Mode { Directory, Tcp };

class Registering : public ::testing::TestWithParam<Mode> {
protected:
    // The server engine for session 3 publishes into the net folder. In TCP mode a listener on a
    // port chosen by the system serves that folder and the test table, and the station's settings
    // name only the address and port. Shuffle=0 keeps the server's question order.
    void SetUp() override {
        std::filesystem::create_directory(netDir());
        m_server = std::make_unique<srv::ServerExchange>(netDir(), 3, exchangeKey(), m_serverPacer,
                                                         m_serverMessages, m_table, nullptr);
        std::string ini = "[General]\r\nNetDir=" + netDir() + "\r\nShuffle=0\r\n";
        if (GetParam() == Mode::Tcp) {
            m_listener = std::make_unique<srv::TcpListener>(srv::ListenerHooks{
                [this] { return netDir(); }, [this] { return m_table.readAll(); }, nullptr});
            ASSERT_TRUE(m_listener->open(0));
            // No exchange folder: a TCP station does not need one.
            ini = "[General]\r\nTCPConnect=1\r\nIP=127.0.0.1\r\nShuffle=0\r\nTCPPort=" +
                  std::to_string(m_listener->port()) + "\r\n";
        }
        m_settings = cln::readStationSettings(IniFile::fromBytes(ini));
        // Every pause the station makes while waiting lets the simulated server answer.
        m_pacer.onPause = [this](Millis) { onPause(); };
    }

    std::string netDir() const { return m_dir.path() + "net/"; }
    std::string registrationFile() const {
        // Registration file the station writes for session 3. Its presence shows whether a
        // registration was sent.
        return netDir() + stationFileName(kPrefix, kRegistrationKind, 3);
    }

    std::unique_ptr<cln::Registration> makeRegistration() {
        auto r = std::make_unique<cln::Registration>(
            m_settings,
            cln::StationServices{m_pacer, m_messages, m_random, [] { return kPrefix; }, &m_log});
        // The raw pointer stays valid after the unique_ptr is returned. Repeated statuses are
        // skipped, so m_statuses holds only the changes.
        r->onChanged = [this, raw = r.get()] {
            if (m_statuses.empty() || m_statuses.back() != raw->status())
                m_statuses.push_back(raw->status());
        };
        return r;
    }

    // The registration window opens and shows the running tests.
    std::unique_ptr<cln::Registration> openWithTests() {
        auto r = makeRegistration();
        EXPECT_TRUE(r->open());
        awaitList(*r);
        return r;
    }

    // In TCP mode the list thread must have fetched the newest table first.
    void awaitList(cln::Registration& r) {
        if (GetParam() == Mode::Tcp) {
            // Waits for one reply from the list thread, so refreshList shows the table as it is
            // now.
            ASSERT_TRUE(r.listPoller()->waitForReply(Millis(10000)));
        }
        r.refreshList();
    }

    // The server answers a registration with the package, once.
    void onPause() {
        // Once the station's registration file appears, the package is published and then dropped,
        // so it is sent only once. If m_package is not set, nothing answers and the station's wait
        // runs out.
        if (m_package && fileExists(registrationFile())) {
            m_server->publishPackage(kCode, *m_package);
            m_package.reset();
        }
    }

    std::vector<std::string> package(std::vector<std::string> pool, std::string word = "37119") {
        // The first line is the protocol version ("1.3" is refused, see DamagedOrOldPackage), then
        // the restriction word, then the marks line, then the masked questions.
        std::vector<std::string> lines = {"1.4", std::move(word), "1|5|90|4|70|3|50|2|0|1|0|0|0"};
        auto m = masked(pool);
        lines.insert(lines.end(), m.begin(), m.end());
        return lines;
    }

    TempDir m_dir;
    // Shared by the server engine and the listener's table hook, so the listener serves the
    // announcements the server publishes.
    LocalTestTable m_table;
    VirtualPacer m_serverPacer;
    RecordingMessages m_serverMessages;
    std::unique_ptr<srv::ServerExchange> m_server;
    std::unique_ptr<srv::TcpListener> m_listener;

    cln::StationSettings m_settings;
    VirtualPacer m_pacer;
    RecordingMessages m_messages;
    StdRandom m_random{11};
    RecordingLog m_log;
    std::vector<std::string> m_statuses;
    std::optional<std::vector<std::string>> m_package;
};

}  // namespace

TEST_P(Registering, AWholeRegistration) {
    ASSERT_TRUE(m_server->publishAnnouncement(kCode, str("Физика"_cp), 20));
    auto reg = openWithTests();
    EXPECT_EQ(reg->status(), str(" Введите свою фамилию и выберите тест"_cp));
    ASSERT_NE(reg->tests().selected(), nullptr);  // the only test is selected
    EXPECT_EQ(reg->tests().selected()->session, 3);

    // The "<?>2" group keeps two of the three questions.
    m_package = package({"<?>2", "0.Q1|||0|2|a|1|b|0|", "1.Q2|||2|1|4|1|", "2.Q3|||2|1|5|1|"});
    // The surname is trimmed before it is registered and stored in the setup.
    ASSERT_EQ(reg->registerPupil(str("  Иванова "_cp)), cln::RegisterResult::Registered);

    // The server reads the registration as the station name, ": ", then the trimmed surname.
    EXPECT_THAT(m_server->readRegistrations(kCode), ElementsAre(str("WORK7@45296815: Иванова"_cp)));
    EXPECT_THAT(m_statuses, ElementsAre(str(" Введите свою фамилию и выберите тест"_cp),
                                        str(" Попытка установить связь с сервером ..."_cp),
                                        str(" Связь с сервером установлена."_cp),
                                        str(" Тест получен и расшифрован."_cp)));
    EXPECT_EQ(reg->testName(), str("Физика"_cp));
    // Once registered, the list stops; in TCP mode its poller thread stops too.
    EXPECT_FALSE(reg->listRunning());
    if (GetParam() == Mode::Tcp) {
        EXPECT_FALSE(reg->listPoller()->running());
    }
    EXPECT_THAT(m_messages.entries, IsEmpty());

    const cln::TestSetup& setup = reg->setup();
    EXPECT_EQ(setup.session, 3);
    EXPECT_EQ(setup.code, kCode);
    EXPECT_EQ(setup.key, keyFromSessionCode(kCode));
    EXPECT_EQ(setup.title, str("Физика"_cp));
    EXPECT_EQ(setup.minutes, 20);
    EXPECT_EQ(setup.surname, str("Иванова"_cp));
    EXPECT_EQ(setup.restrictionWord, 37119);
    EXPECT_EQ(setup.restriction.laterAllowance, 255);
    EXPECT_EQ(setup.restriction.stayOnTop, 1);
    EXPECT_EQ(setup.marks.hiMark, 5);
    EXPECT_EQ(setup.marks.markOf(75), 4);
    // Two of three, unmasked, in the server's order (no shuffling here).
    ASSERT_EQ(setup.questions.size(), 2u);
    EXPECT_LT(setup.questions[0], setup.questions[1]);
    EXPECT_THAT(setup.questions,
                IsSubsetOf({"0.Q1|||0|2|a|1|b|0|", "1.Q2|||2|1|4|1|", "2.Q3|||2|1|5|1|"}));

    // The test goes on with the same exchange: its records reach the server.
    auto exchange = reg->takeExchange();
    ASSERT_TRUE(exchange);
    ASSERT_TRUE(exchange->sendRecord(stationFileName(kPrefix, kResultKind, 3),
                                     {setup.surname, "00:10", "0"}, setup.code));
    EXPECT_THAT(m_server->listStationFiles(kResultKind), ElementsAre(kPrefix + ".res.3"));
}

TEST_P(Registering, SurnameAndTestMustBeGiven) {
    ASSERT_TRUE(m_server->publishAnnouncement(kCode, "A", 20));
    auto reg = openWithTests();
    // A blank surname fails with a message before anything is sent.
    EXPECT_EQ(reg->registerPupil("   "), cln::RegisterResult::Failed);
    // Two running tests: none is selected until the pupil picks one.
    srv::ServerExchange other(netDir(), 4, exchangeKey(), m_serverPacer, m_serverMessages, m_table,
                              nullptr);
    ASSERT_TRUE(other.publishAnnouncement(kCode, "B", 20));
    awaitList(*reg);
    ASSERT_EQ(reg->tests().entries().size(), 2u);
    // With -1 no test is selected.
    reg->tests().select(-1);
    EXPECT_EQ(reg->registerPupil(str("Петров"_cp)), cln::RegisterResult::Failed);

    EXPECT_THAT(m_messages.texts(), ElementsAre(str("Фамилия не может быть пустой!"_cp),
                                                str("Не выбран ни один из тестов"_cp)));
    EXPECT_EQ(reg->status(), str(" Введите свою фамилию и выберите тест"_cp));
    EXPECT_TRUE(reg->inputEnabled());
    EXPECT_TRUE(reg->listRunning());
    EXPECT_FALSE(fileExists(registrationFile()));
}

TEST_P(Registering, PackageThatKeepsNoQuestion) {
    ASSERT_TRUE(m_server->publishAnnouncement(kCode, "A", 20));
    auto reg = openWithTests();
    // The package holds only markers, so no question is left and it is refused as a bad file. The
    // list stays stopped.
    m_package = package({"<?>2", "<?>1"});
    EXPECT_EQ(reg->registerPupil(str("Петров"_cp)), cln::RegisterResult::Failed);
    EXPECT_THAT(m_messages.texts(),
                ElementsAre(str("С сервера поступил неверный файл с данными теста. Перезапустите "
                                "тест на сервере."_cp)));
    EXPECT_THAT(m_statuses, Contains(str(" Ошибка передачи данных."_cp)));
    EXPECT_EQ(reg->status(), str(" Истек интервал ожидания."_cp));
    EXPECT_TRUE(reg->inputEnabled());
    EXPECT_FALSE(reg->waitPanelShown());
    EXPECT_FALSE(reg->listRunning());
}

// The teacher stops registration while the pupil still sees the test in
// the list: pressing the button finds no announcement, as if the run were
// gone, and nothing is registered.
TEST_P(Registering, RegistrationStoppedWhileTheTestIsListed) {
    ASSERT_TRUE(m_server->publishAnnouncement(kCode, "A", 20));
    auto reg = openWithTests();
    ASSERT_NE(reg->tests().selected(), nullptr);
    m_server->stopRegistration();
    // The press comes only after the list thread has had a reply following the stop.
    if (GetParam() == Mode::Tcp) {
        ASSERT_TRUE(reg->listPoller()->waitForReply(Millis(10000)));
    }
    // Without the announcement the press fails quietly, with a status and no message box.
    EXPECT_EQ(reg->registerPupil(str("Петров"_cp)), cln::RegisterResult::Failed);
    EXPECT_EQ(reg->status(), str(" Не удалось установить связь с сервером."_cp));
    EXPECT_THAT(m_messages.entries, IsEmpty());
    EXPECT_TRUE(reg->inputEnabled());
    EXPECT_FALSE(fileExists(registrationFile()));
    // At the next refresh the test is no longer listed.
    awaitList(*reg);
    EXPECT_THAT(reg->tests().entries(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Modes, Registering, ::testing::Values(Mode::Directory, Mode::Tcp),
                         [](const auto& info) {
                             return info.param == Mode::Directory ? "Directory" : "Tcp";
                         });

// ---- failures in directory mode, where the folder can be spoiled at will ----

namespace {

class RegisteringDir : public ::testing::Test {
protected:
    // Folder mode only. The server is a plain member and has no pause hook, so it never answers by
    // itself: a test must write the package before pressing. SetUp publishes the announcement,
    // opens the window and checks that the test is selected.
    void SetUp() override {
        std::filesystem::create_directory(netDir());
        m_settings = cln::readStationSettings(
            IniFile::fromBytes("[General]\r\nNetDir=" + netDir() + "\r\n"));
        ASSERT_TRUE(m_server.publishAnnouncement(kCode, "A", 20));
        m_regPtr = std::make_unique<cln::Registration>(
            m_settings,
            cln::StationServices{m_pacer, m_messages, m_random, [] { return kPrefix; }});
        ASSERT_TRUE(m_reg().open());
        ASSERT_NE(m_reg().tests().selected(), nullptr);
    }
    cln::Registration& m_reg() { return *m_regPtr; }
    std::string netDir() const { return m_dir.path() + "net/"; }
    void writePackage(std::vector<std::string> lines) {
        ASSERT_TRUE(m_server.publishPackage(kCode, lines));
    }

    TempDir m_dir;
    LocalTestTable m_table;
    VirtualPacer m_serverPacer;
    RecordingMessages m_serverMessages;
    // Declared after m_dir and the other members it uses, so they are built before it; netDir()
    // needs m_dir.
    srv::ServerExchange m_server{netDir(),         3,       exchangeKey(), m_serverPacer,
                                 m_serverMessages, m_table, nullptr};
    cln::StationSettings m_settings;
    VirtualPacer m_pacer;
    RecordingMessages m_messages;
    StdRandom m_random{5};
    std::unique_ptr<cln::Registration> m_regPtr;
};

}  // namespace

TEST_F(RegisteringDir, AnnouncementGoneOrSpoiled) {
    m_server.withdrawAnnouncement();
    EXPECT_EQ(m_reg().registerPupil("X"), cln::RegisterResult::Failed);
    EXPECT_EQ(m_reg().status(), str(" Не удалось установить связь с сервером."_cp));
    EXPECT_THAT(m_messages.entries, IsEmpty());
    // Without the announcement the station reads it again and again for 5000 ms of virtual time
    // before giving up.
    EXPECT_EQ(m_pacer.now(), Millis(5000));  // read again and again for five seconds

    // An announcement enciphered by hand with only the code and title lines is refused as a bad
    // file.
    writeFileAtomic(netDir() + "srvready.3", encipher(exchangeKey(), std::nullopt, {kCode, "A"}));
    EXPECT_EQ(m_reg().registerPupil("X"), cln::RegisterResult::Failed);
    EXPECT_EQ(m_reg().status(), str(" Ошибка регистрации."_cp));
    EXPECT_THAT(m_messages.texts(),
                ElementsAre(str("С сервера поступил неверный файл. Регистрация прекращена."_cp)));
    // Nothing was registered, and the list goes on.
    EXPECT_TRUE(m_reg().inputEnabled());
    EXPECT_TRUE(m_reg().listRunning());
    // No ".cli.3" registration file was written.
    EXPECT_FALSE(fileExists(netDir() + kPrefix + ".cli.3"));
}

TEST_F(RegisteringDir, NoPackageWithinAMinuteThenAgain) {
    // No package is written, so the wait for it runs out.
    EXPECT_EQ(m_reg().registerPupil("X"), cln::RegisterResult::Failed);
    EXPECT_THAT(m_messages.texts(), ElementsAre(str("Не удалось получить данные от сервера."_cp)));
    EXPECT_EQ(m_reg().status(), str(" Истек интервал ожидания."_cp));
    EXPECT_TRUE(m_reg().inputEnabled());
    EXPECT_FALSE(m_reg().waitPanelShown());
    // The list stays stopped; pressing again registers for the same test.
    EXPECT_FALSE(m_reg().listRunning());
    m_server.withdrawAnnouncement();
    // The list is stopped, so a refresh after the withdrawal keeps the test selected.
    m_reg().refreshList();
    ASSERT_NE(m_reg().tests().selected(), nullptr);
    ASSERT_TRUE(m_server.publishAnnouncement(kCode, "A", 20));
    // The package is written before the press. Word 3 gives an allowance of 3 and fullScreen 0.
    writePackage({"1.4", "3", "0|5|90", scrambleLine("Q|||0|0|")});
    EXPECT_EQ(m_reg().registerPupil("X"), cln::RegisterResult::Registered);
    EXPECT_EQ(m_reg().setup().restriction.laterAllowance, 3);
    EXPECT_EQ(m_reg().setup().restriction.fullScreen, 0);
    EXPECT_THAT(m_reg().setup().questions, ElementsAre("Q|||0|0|"));
}

TEST_F(RegisteringDir, DamagedOrOldPackage) {
    // The code followed by 40 bytes of junk fails the checksum.
    writeFileAtomic(netDir() + "test.3", kCode + std::string(40, 'z'));
    EXPECT_EQ(m_reg().registerPupil("X"), cln::RegisterResult::Failed);
    EXPECT_THAT(
        m_messages.texts(),
        ElementsAre(str("При передаче данных с сервера не совпадает контрольная сумма."_cp)));
    EXPECT_EQ(m_reg().status(), str(" Истек интервал ожидания."_cp));

    m_messages.entries.clear();
    // Version "1.3" ends the program rather than just failing the press.
    writePackage({"1.3", "255", "0|5|90", scrambleLine("Q|||0|0|")});
    EXPECT_EQ(m_reg().registerPupil("X"), cln::RegisterResult::ProgramEnds);
    EXPECT_THAT(
        m_messages.texts(),
        ElementsAre(str("Неверная версия протокола обмена. Обновите клиентскую программу."_cp)));
}

TEST_F(RegisteringDir, PackageWithoutQuestionLines) {
    // A version, a word and marks with no question lines after them is a bad file.
    writePackage({"1.4", "255", "0|5|90"});
    EXPECT_EQ(m_reg().registerPupil("X"), cln::RegisterResult::Failed);
    EXPECT_THAT(m_messages.texts(),
                ElementsAre(str("С сервера поступил неверный файл с данными теста. Перезапустите "
                                "тест на сервере."_cp)));
}

TEST_F(RegisteringDir, ClosingTheWindow) {
    // The first confirmation is answered no and the second yes. Both show the same question with
    // No as the default.
    m_messages.answers = {false, true};
    EXPECT_FALSE(m_reg().confirmClose());
    EXPECT_TRUE(m_reg().confirmClose());
    EXPECT_THAT(
        m_messages.entries,
        Each(::testing::Field(&RecordingMessages::Entry::text,
                              str("Вы действительно хотите отказаться от тестирования?"_cp))));
    EXPECT_EQ(m_messages.entries.size(), 2u);
    EXPECT_TRUE(m_messages.entries.front().noByDefault);

    // Closing during the wait for the package ends the wait and the program.
    m_messages.entries.clear();
    // The station's virtual clock closes the window 3 s into the wait for the package, which ends
    // the wait and the program well before 10 s.
    m_pacer.closeAfter = m_pacer.now() + Millis(3000);
    EXPECT_EQ(m_reg().registerPupil("X"), cln::RegisterResult::ProgramEnds);
    EXPECT_LT(m_pacer.now(), Millis(10000));
}

TEST(RegistrationOpen, UnusableExchangeFolderEndsTheProgram) {
    VirtualPacer pacer;
    RecordingMessages messages;
    StdRandom random(1);
    // Settings with neither NetDir nor TCPConnect leave no way to reach the server, so open fails
    // and says so.
    cln::Registration reg(cln::readStationSettings(IniFile::fromBytes("[General]\r\n")),
                          {pacer, messages, random, [] { return kPrefix; }});
    EXPECT_FALSE(reg.open());
    EXPECT_THAT(messages.texts(),
                ElementsAre(str("В файле настроек QUIZCLN.INI не задана папка для обмена данными с "
                                "сервером."_cp)));
}
